#include "app/FractalTerrain.h"

#include "app/TerrainSimulation.h"
#include "engine/Platform.h"
#include "engine/StringFormat.h"
#include "engine/Timer.h"
#include "terrain/RecipePictureLoad.h"
#include "terrain/SourcePicture.h"
#include "terrain/SubdivisionRange.h"
#include "terrain/TerrainBuild.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <utility>

FractalTerrain* gFractalTerrain = nullptr;

namespace {
int Log2Truncated(uint32_t value) {
    return static_cast<int>(std::log2(static_cast<double>(value)));
}
} // namespace

FractalTerrain::FractalTerrain() {
    gFractalTerrain = this;
    sourcePopup.titles = SourcePictureChooser::popupTitles();
    subdivisionSlider.bind(recipe_.subdivisionSteps);
    // The recipe starts with some sea and a relief that reads at the start pose. Each build fits the
    // scale's range to the map's heights (fitScaleToHeights).
    waterSlider.bind(recipe_.mesh.waterHeight);
    waterSlider.minValue = kWaterHeightRange.min;
    waterSlider.maxValue = kWaterHeightRange.max;
    scaleSlider.bind(recipe_.mesh.heightScale);
    scaleSlider.minValue = kHeightScaleRange.min;
    scaleSlider.maxValue = kHeightScaleRange.max;
}

FractalTerrain::~FractalTerrain() {
    if (gFractalTerrain == this) {
        gFractalTerrain = nullptr; // no one may call through a reference to a terrain that is gone
    }
}

std::string FractalTerrain::frameTimingText(uint64_t nanoseconds) {
    float ms = static_cast<float>(nanoseconds) / 1000000.0f;
    double fps = 1000.0 / static_cast<double>(ms);
    return FormatString("%.2f ms (%.1f fps)", static_cast<double>(ms), fps);
}

void FractalTerrain::awakeFromNib(const std::string& startPicture) {
    subdivisionSlider.setIntValue(0);
    if (startPicture.empty()) {
        chooseSourceImage(this);
        return;
    }
    installSourcePicture(chooser_.chooseStartPicture(sourcePopup, sourceImagePath, startPicture));
    fitSubdivisionSlider();
}

// ---- Source picture ----

void FractalTerrain::chooseSourceImage(const void* sender) {
    installSourcePicture(chooser_.chooseAcceptablePicture(sourcePopup, sourceImagePath));
    fitSubdivisionSlider();
    if (sender != this) {
        rebuild(this);
    }
}

void FractalTerrain::chooseDroppedImage(const std::string& path) {
    SourcePictureLoad result = LoadSourcePicture(path);
    if (!result.picture) {
        SourcePictureChooser::alertRefused(path, result);
        return;
    }
    sourceImagePath = path;
    sourcePopup.selectItemAtIndex(static_cast<int>(sourcePopup.titles.size()) - 1); // the file entry
    installSourcePicture(std::move(*result.picture));
    fitSubdivisionSlider();
    rebuild(this);
}

void FractalTerrain::installSourcePicture(SourcePicture picture) {
    recipe_.picture = SourcePictureChooser::isBuiltInEntry(sourcePopup.indexOfSelectedItem())
                          ? RecipePicture{sourcePopup.titleOfSelectedItem(), "", ""}
                          : RecipePicture{"", sourceImagePath, picture.sha256};
    sourceImageSize = picture.size;
    sourceImage = std::move(picture.samples);
}

void FractalTerrain::fitSubdivisionSlider() {
    fitSubdivisionRange();
    subdivisionSlider.setIntValue(static_cast<int>(subdivisionSlider.minValue));
}

void FractalTerrain::fitSubdivisionRange() {
    SubdivisionRange range = SubdivisionRangeForSize(sourceImageSize, recipe_.largeMaps);
    subdivisionSlider.minValue = range.minValue;
    subdivisionSlider.maxValue = range.maxValue;
    subdivisionSlider.numberOfTickMarks =
        static_cast<int>(subdivisionSlider.maxValue - subdivisionSlider.minValue + 1.0);
    const int steps = std::clamp(subdivisionSlider.intValue(), range.minValue, range.maxValue);
    subdivisionSlider.setIntValue(steps);
}

void FractalTerrain::largeMapsChanged(const void* /*sender*/) {
    fitSubdivisionRange();
    if (heightMapSize != 0 && heightMapSize != (uint32_t{sourceImageSize} << recipe_.subdivisionSteps)) {
        rebuild(this);
    }
}

bool FractalTerrain::fractalSubdivision() {
    recipe_.seed.forBuild(std::time(nullptr));
    return subdivideRecipe();
}

// The generator's state is the process's, so a subdivision on its way beside the view is dropped
// before one is made here.
bool FractalTerrain::subdivideRecipe() {
    handOver_.cancel();
    const uint32_t side = uint32_t{sourceImageSize} << recipe_.subdivisionSteps;
    if (side > kMaxHeightMapSize) {
        subdivideBesideTheView(static_cast<uint16_t>(side));
        return false;
    }
    SubdividedHeightMap result = subdivision_.run(recipe_, sourceImage, sourceImageSize);
    heightMap = std::move(result.samples);
    heightMapSize = result.size;
    generationTimingField.stringValue = subdivision_.timingText();
    return true;
}

// A large map's subdivision takes seconds: it is made with the rest of the hand-over, the map before
// drawn and its erosion stopped (its result would replace the map on its way).
void FractalTerrain::subdivideBesideTheView(uint16_t side) {
    erosion_.cancel();
    madeRecipe_ = recipe_;
    handOver_.startMaking(
        [recipe_ = recipe_, source = sourceImage, size = sourceImageSize](const std::atomic<bool>& cancel) {
            return SubdivideForRecipe(recipe_, source, size, &cancel).samples;
        },
        side, recipe_.mesh.filterBilinearily, waterSlider.floatValue());
}

// ---- Build ----

// The culling boxes reach kBoxWidening above and below the grid, and subdivided heights are not
// bounded by 1: the scale slider ends where the map's highest or deepest sample would leave the boxes
// (a hair short of it, for float rounding in the vertex stage), never above its usual 90.
void FractalTerrain::fitScaleToHeights() {
    constexpr double kUsualMaximum = 90.0;
    constexpr double kBoxReach = kBoxWidening * (1.0 - 1e-4);
    float extreme = 0.0f;
    for (float height : heightMap) {
        extreme = std::max(extreme, std::fabs(height));
    }
    scaleSlider.maxValue = extreme > 0.0f ? std::min(kUsualMaximum, kBoxReach / extreme) : kUsualMaximum;
    if (scaleSlider.doubleValue() > scaleSlider.maxValue) {
        scaleSlider.setDoubleValue(scaleSlider.maxValue);
    }
}

BuildFigures FractalTerrain::buildFigures() const {
    BuildFigures figures;
    figures.cpuBytes = HeldBytes(sourceImage) + HeldBytes(heightMap) + erosion_.bytes() + lod().memoryBytes();
    const uint64_t texels = uint64_t{drawnMapSize_} * drawnMapSize_;
    // One float per texel; the mipmaps of a texture uploaded at once add a third.
    const uint64_t heightBytes = texels * sizeof(float);
    figures.textureBytes = (drawnMapSize_ > kMaxHeightMapSize ? heightBytes : heightBytes * 4 / 3) +
                           (erosion_.masks().empty() ? 0 : 4 * texels * sizeof(float));
    figures.erosionMilliseconds = erosion_.milliseconds();
    figures.errorMilliseconds = lod().errorMilliseconds();
    figures.uploadMilliseconds = uploadMilliseconds_;
    return figures;
}

void FractalTerrain::rebuild(const void* /*sender*/) {
    if (!resources_.created()) {
        resources_.create();
    }
    if (fractalSubdivision()) {
        showSubdivided();
    }
}

bool FractalTerrain::applyRecipe(const TerrainRecipe& wanted, const std::string& source) {
    std::optional<SourcePicture> picture = loadRecipePicture(wanted.picture, source);
    if (!picture) {
        return false;
    }
    const SubdivisionRange range = SubdivisionRangeForSize(picture->size, wanted.largeMaps);
    if (wanted.subdivisionSteps < range.minValue || wanted.subdivisionSteps > range.maxValue) {
        CurrentPlatform().runAlert(
            "Fractal Terrain",
            FormatString("%s: subdivisionSteps: %d is outside the range %d to %d for a %dx%d picture",
                         source.c_str(), int{wanted.subdivisionSteps}, range.minValue, range.maxValue,
                         int{picture->size}, int{picture->size}),
            "OK");
        return false;
    }
    selectRecipePicture(wanted.picture);
    installSourcePicture(std::move(*picture));
    const RecipePicture installed = recipe_.picture; // with the digest of the bytes read
    recipe_ = wanted;
    recipe_.picture = installed;
    fitSubdivisionRange();
    if (!resources_.created()) {
        resources_.create();
    }
    recipe_.seed.forRecordedBuild(std::time(nullptr));
    if (subdivideRecipe()) {
        showSubdivided();
    }
    return true;
}

std::optional<SourcePicture> FractalTerrain::loadRecipePicture(const RecipePicture& picture,
                                                               const std::string& source) const {
    SourcePictureLoad load = LoadRecipePicture(picture, SourcePictureChooser::pathOf(picture));
    if (!load.picture) {
        CurrentPlatform().runAlert("Fractal Terrain", source + ": " + RefusalWithCause(load), "OK");
    }
    return std::move(load.picture);
}

void FractalTerrain::selectRecipePicture(const RecipePicture& picture) {
    const std::optional<int> entry = SourcePictureChooser::builtInEntryNamed(picture.builtIn);
    sourcePopup.selectItemAtIndex(entry.value_or(static_cast<int>(sourcePopup.titles.size()) - 1));
    sourceImagePath = SourcePictureChooser::pathOf(picture);
}

bool FractalTerrain::installRecipePicture(const RecipePicture& picture, const std::string& source) {
    if (picture == recipe_.picture && !sourceImage.empty()) {
        return true;
    }
    std::optional<SourcePicture> loaded = loadRecipePicture(picture, source);
    if (!loaded) {
        return false;
    }
    selectRecipePicture(picture);
    installSourcePicture(std::move(*loaded));
    return true;
}

CachedTerrain FractalTerrain::shownTerrain() const {
    const ErosionMasks& masks = erosion_.masks();
    return {heightMapSize, heightMap,        erosion_.shown() ? erosion_.base() : std::vector<float>{},
            masks.flow,    masks.deposition, masks.channels,
            masks.wear,    erosion_.shown()};
}

bool FractalTerrain::restoreStep(const TerrainRecipe& settings, const TerrainRecipe& shown,
                                 const CachedTerrain* cached) {
    if (!installRecipePicture(shown.picture, SourcePictureChooser::pathOf(shown.picture))) {
        return false;
    }
    erosion_.cancel();
    if (cached != nullptr) {
        recipe_ = settings;
        fitSubdivisionRange();
        heightMapSize = cached->size;
        erosion_.startFrom(cached->subdivided.empty() ? cached->heights : cached->subdivided);
        shownMapIsOpened_ = false;
        shownElevation_.reset();
        showSizes();
        show({cached->heights,
              {cached->flow, cached->deposition, cached->channels, cached->wear},
              cached->erosion});
    } else {
        recipe_ = shown; // its erosion as it was shown, its seed as it was used
        recipe_.seed.restore(shown.seed.current(), false);
        fitSubdivisionRange();
        if (subdivideRecipe()) {
            showSubdivided();
        }
        recipe_ = settings; // the run started keeps the settings it started with
    }
    erosion_.keepForCancel(heightMap);
    return true;
}

void FractalTerrain::showSizes() {
    buildInfo_ = {sourceImageSize, heightMapSize};
    infoField.stringValue = buildInfo_.text();
}

void FractalTerrain::showSubdivided() {
    takeSubdivided();
    uploadHeightMap();
    startErosion(recipe_);
}

void FractalTerrain::takeSubdivided() {
    erosion_.startFrom(heightMap);
    shownMapIsOpened_ = false;
    shownElevation_.reset();
    showSizes();
}

std::optional<std::string> FractalTerrain::chooseHeightMap(const void* /*sender*/) {
    static const std::vector<std::string> kTypes{"png", "r16", "tif", "tiff"};
    std::optional<std::string> path =
        CurrentPlatform().runOpenPanel(CurrentPlatform().homeDirectory(), kTypes);
    if (path && IsRawHeightMapPath(*path)) {
        return path;
    }
    if (path) {
        openHeightMap(*path);
    }
    return std::nullopt;
}

void FractalTerrain::openHeightMap(const std::string& path) {
    HeightMapOpen opened = OpenHeightMap(path, opening_.r16Layout());
    if (!opened.map) {
        CurrentPlatform().runAlert("Fractal Terrain", opened.error, "OK");
        return;
    }
    showOpenedMap(std::move(opened.map->samples), opened.map->side, path);
}

void FractalTerrain::chooseElevationData(const void* /*sender*/) {
    if (std::optional<std::string> path = CurrentPlatform().runOpenPanel(CurrentPlatform().homeDirectory(),
                                                                         {"tif", "tiff", "hgt", "asc"})) {
        openElevationData(*path);
    }
}

void FractalTerrain::openElevationData(const std::string& path) {
    ElevationLoad load = LoadElevation(path, opening_.elevationSide(), opening_.elevationFit());
    if (!load.map) {
        CurrentPlatform().runAlert("Fractal Terrain",
                                   "The elevation data " + std::filesystem::path(path).filename().string() +
                                       " can't be opened: " + load.error + ".",
                                   "OK");
        return;
    }
    recipe_.mesh.heightScale = std::min(load.map->trueHeightScale, kHeightScaleRange.max);
    recipe_.mesh.waterHeight = 0.0f;
    showOpenedMap(std::move(load.map->samples), load.map->side, path);
    load.map->samples.clear();
    shownElevation_ = std::move(load.map);
}

void FractalTerrain::showOpenedMap(std::vector<float> samples, uint16_t side, const std::string& path) {
    if (!resources_.created()) {
        resources_.create();
    }
    shownElevation_.reset();
    heightMap = std::move(samples);
    heightMapSize = side;
    erosion_.startFrom(heightMap); // erosion starts from the opened map
    shownMapIsOpened_ = true;
    buildInfo_ = {heightMapSize, heightMapSize};
    infoField.stringValue = buildInfo_.text();
    generationTimingField.stringValue = "opened " + std::filesystem::path(path).filename().string();
    uploadHeightMap();
}

// A map over the largest grid would stall the view for seconds (its errors, its texture): it comes
// through the hand-over while the map before stays drawn.
void FractalTerrain::uploadHeightMap(MapHandOver::MakeLayers masks) {
    fitScaleToHeights();
    if (heightMapSize > kMaxHeightMapSize) {
        handOver_.start(heightMap, heightMapSize, recipe_.mesh.filterBilinearily, waterSlider.floatValue(),
                        std::move(masks));
        return;
    }
    handOver_.cancel();
    filter(this);
    const auto began = std::chrono::steady_clock::now();
    resources_.uploadHeightMap(heightMap, heightMapSize);
    uploadMilliseconds_ = MillisecondsSince(began);
    drawing_.heightMapChanged(heightMap, heightMapSize, recipe_.mesh.filterBilinearily);
    drawnMapSize_ = heightMapSize;
    ++drawnRevision_;
    ++drawnMapRevision_;
}

// A large map's node errors for another water height or filter take seconds: they are made beside
// the view, drawn with the errors before until then. The texture already holds the heights.
void FractalTerrain::refreshLargeMapErrors() {
    if (drawnMapSize_ > kMaxHeightMapSize && !handOver_.busy() &&
        !drawing_.lod().hasErrorsFor(waterSlider.floatValue(), recipe_.mesh.filterBilinearily)) {
        handOver_.startErrors(drawing_.lod().heights(), drawnMapSize_, recipe_.mesh.filterBilinearily,
                              waterSlider.floatValue());
    }
}

void FractalTerrain::takeHandedOverMap() {
    std::optional<HandedOverMap> map = handOver_.advance();
    if (!map) {
        return;
    }
    if (map->made) {
        heightMap = std::move(map->made->heights);
        heightMapSize = map->side;
        subdivision_.ranFor(map->made->milliseconds);
        generationTimingField.stringValue = subdivision_.timingText();
        takeSubdivided();
        fitScaleToHeights();
    }
    if (!map->layers.empty()) {
        resources_.adoptMaskTextures(map->layers);
    }
    if (map->texture != 0) {
        resources_.adoptHeightTexture(map->texture, map->side);
    }
    filter(this);
    drawing_.adopt(std::move(map->lod));
    drawnMapSize_ = map->side;
    uploadMilliseconds_ = map->uploadMilliseconds;
    ++drawnRevision_;
    ++drawnMapRevision_;
    if (map->made) {
        startErosion(madeRecipe_);
    }
}

// ---- Erosion ----

void FractalTerrain::erode(const void* /*sender*/) {
    if (!erosion_.running()) {
        erosion_.keepForCancel(heightMap);
    }
    erosion_.cancel();
    recipe_.erosionSea.reset(); // a run asked for on screen drains to the water shown
    if (!recipe_.erosion.enabled()) {
        show({erosion_.base(), {}, std::nullopt});
    }
    startErosion(recipe_);
}

void FractalTerrain::startErosion(const TerrainRecipe& built) {
    if (!built.erosion.enabled()) {
        return;
    }
    erosion_.start(ErosionForRecipe(built), heightMapSize); // with the sea it drains to
}

void FractalTerrain::show(ShownTerrain terrain) {
    heightMap = std::move(terrain.heights);
    erosion_.showing(std::move(terrain.masks), terrain.erosion);
    if (erosion_.masks().empty()) {
        uploadHeightMap();
    } else if (heightMapSize > kMaxHeightMapSize) {
        // Four more textures of the map's side: they come with it through the hand-over.
        uploadHeightMap([masks = erosion_.sharedMasks()] {
            return TerrainGLResources::maskLayers(masks->flow, masks->deposition, masks->channels,
                                                  masks->wear);
        });
    } else {
        // The masks go first: the height texture is left bound, as after a rebuild.
        const ErosionMasks& masks = erosion_.masks();
        resources_.uploadMasks(masks.flow, masks.deposition, masks.channels, masks.wear, heightMapSize);
        uploadHeightMap();
    }
}

void FractalTerrain::collectErosion() {
    if (std::optional<ShownTerrain> eroded = erosion_.takeResult()) {
        show(std::move(*eroded));
    } else if (handOver_.busy()) {
        return; // the newest partial map waits until the one on its way is drawn
    } else if (std::optional<std::vector<float>> partial = erosion_.takePartial()) {
        heightMap = std::move(*partial); // without the masks of the map before; a Cancel brings them back
        uploadHeightMap();
    }
}

TerrainRecipe FractalTerrain::shownRecipe() const {
    TerrainRecipe shown = recipe_;
    shown.erosionSea.reset();
    if (const std::optional<AppliedErosion>& applied = erosion_.shown()) {
        shown.erosion = applied->settings;
        shown.erosion.steps = applied->steps;
        // The sea the run drained to is kept apart, and only where the water has moved since.
        const float sea = std::exchange(shown.erosion.waterLevel, recipe_.erosion.waterLevel);
        if (shown.erosion.drainage && sea != shown.mesh.waterHeight) {
            shown.erosionSea = sea;
        }
    } else {
        shown.erosion.hydraulic = shown.erosion.thermal = shown.erosion.drainage = false;
    }
    return shown;
}

SplatInputs FractalTerrain::splatInputs() const {
    // The masks of a map on its way may not match the one in heightMap yet.
    const auto mask = [this](const std::vector<float>& m) {
        return m.size() == heightMap.size() ? std::span<const float>(m) : std::span<const float>();
    };
    return {{heightMap, heightMapSize},
            recipe_.mesh,
            mask(erosion_.masks().flow),
            mask(erosion_.masks().deposition)};
}

GLuint FractalTerrain::overlayTexture() const {
    if (look_.overlayMap != MapOverlay::off && mapOverlay_.name() != 0) {
        return mapOverlay_.name();
    }
    return resources_.overlayTexture(erosion_.masks().empty() ? TerrainOverlay::heights : look_.overlayShows);
}

void FractalTerrain::cancelErosion(const void* /*sender*/) {
    if (std::optional<ShownTerrain> before = erosion_.cancelRun()) {
        show(std::move(*before));
    }
}

void FractalTerrain::applyErosion(const void* /*sender*/) {
    erosion_.stop();
}

void FractalTerrain::prepareForRebuilds() {
    resources_.warmMipmapGenerationOnce();
}

void FractalTerrain::filter(const void* /*sender*/) {
    resources_.applyFilter(recipe_.mesh.filterBilinearily);
}

// ---- Drawing ----

// A map larger than the largest grid is drawn through the level of detail alone, which takes only
// the grid's material; the smallest grid has the same.
size_t FractalTerrain::meshIndexForCurrentSize() const {
    if (drawnMapSize_ > kMaxHeightMapSize) {
        return 0;
    }
    return static_cast<size_t>(Log2Truncated(drawnMapSize_) - 4);
}

bool FractalTerrain::drawsLevelOfDetail() const {
    return look_.levelOfDetail || heightMapSize > kMaxHeightMapSize;
}

TerrainLook FractalTerrain::frameLook() const {
    return {look_,
            waterSlider.floatValue(),
            scaleSlider.floatValue(),
            recipe_.mesh.filterBilinearily,
            look_.levelOfDetail || drawnMapSize_ > kMaxHeightMapSize,
            handOver_.busy()};
}

void FractalTerrain::render() {
    collectErosion();
    takeHandedOverMap();
    if (drawnMapSize_ == 0) {
        return; // the first map is still on its way
    }
    refreshLargeMapErrors();
    Timer(true);
    if (const TerrainLook now = frameLook(); now != drawnLook_) {
        drawnLook_ = now;
        ++drawnRevision_;
    }
    mapOverlay_.update(look_.overlayMap, splatInputs(), splatRules, drawnRevision_);
    drawing_.draw(drawnLook_, meshIndexForCurrentSize(), overlayTexture(), drawnMapSize_);
    frameTimingField.stringValue = frameTimingText(Timer(false));
}

// ---- Camera commands: the simulation flies the camera ----

void FractalTerrain::stopCamera(const void* /*sender*/) {
    if (TerrainSimulation* simulation = TerrainSimulation::current()) {
        simulation->stopCamera();
    }
}

void FractalTerrain::resetCamera(const void* /*sender*/) {
    if (TerrainSimulation* simulation = TerrainSimulation::current()) {
        simulation->resetCamera();
    }
}
