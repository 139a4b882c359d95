#include "app/FractalTerrain.h"

#include "app/TerrainSimulation.h"
#include "engine/FatalError.h"
#include "engine/Globals.h"
#include "engine/LoadShaders.h"
#include "engine/LoadTexture.h"
#include "engine/Octree.h"
#include "engine/OctreeFile.h"
#include "engine/Platform.h"
#include "engine/RenderTexture.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/StringFormat.h"
#include "engine/Timer.h"
#include "terrain/SourcePicture.h"
#include "terrain/Subdivision.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>

FractalTerrain* gFractalTerrain = nullptr;

namespace {
constexpr int kBuiltInPictureCount = 4;
const char* const kBuiltInPictures[kBuiltInPictureCount] = {"Mountains", "Island", "Canyon", "Hills"};
const char* const kOpenFileEntry = "Open Image File...";

const char* const kProgramPrefixes[4] = {"#define WIREFRAME\n", "#define SHADING\n",
                                         "#define SHADING\n#define HEIGHTCODING\n",
                                         "#define SHADING\n#define TERRAINTEXTURING\n"};
const char* const kSamplerUniforms[6] = {"heightTextureUnit", "waterTextureUnit", "sandTextureUnit",
                                         "grassTextureUnit",  "rockTextureUnit",  "snowTextureUnit"};
const char* const kTerrainTextureNames[5] = {"water", "sand", "grass", "rock", "snow"};
// The file types the chooser offers: what the picture decoder reads.
const std::vector<std::string> kImageFileTypes = {"png", "jpg", "jpeg", "bmp", "tga", "gif",
                                                  "psd", "hdr", "pic",  "pnm", "pgm", "ppm"};
// Culling boxes are widened this far above and below the grid plane, beyond any raised vertex.
constexpr float kBoxWidening = 100.0f;

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_dir : "/";
}

int Log2Truncated(uint32_t value) {
    return static_cast<int>(std::log2(static_cast<double>(value)));
}

void SetUniform(GLuint program, const char* name, float value) {
    glUniform1f(glGetUniformLocation(program, name), value);
}
} // namespace

FractalTerrain::FractalTerrain() {
    gFractalTerrain = this;
    heightScale = 30.0f;
    h = 1.0f;
    f = 0.5f;
    for (size_t k = 0; k < terrainMeshes.size(); ++k) {
        terrainMeshes[k] = "grid_" + std::to_string(16 << k);
    }
    sourcePopup.titles.assign(std::begin(kBuiltInPictures), std::end(kBuiltInPictures));
    sourcePopup.titles.push_back(kOpenFileEntry);
    // Start with some sea and a relief that reads at the start pose; the panel keeps waterHeight and
    // heightScale in step once the user moves a slider. Above a scale of about 90 raised vertices
    // could leave the culling boxes, which reach 100 units above the grid.
    waterSlider = {0.0, 0.6, 0.1, 0};
    scaleSlider = {0.0, 90.0, 60.0, 0};
}

std::string FractalTerrain::infoText(uint16_t sourceSize, uint16_t mapSize) {
    int n = mapSize;
    return FormatString("%ix%i pixel\n%ix%i pixel\n%i\n%i", sourceSize, sourceSize, n, n, (n + 1) * (n + 1),
                        2 * n * n);
}

std::string FractalTerrain::frameTimingText(uint64_t nanoseconds) {
    float ms = static_cast<float>(nanoseconds) / 1000000.0f;
    double fps = 1000.0 / static_cast<double>(ms);
    return FormatString("%.2f ms (%.1f fps)", static_cast<double>(ms), fps);
}

void FractalTerrain::awakeFromNib() {
    subdivisionSlider.setIntValue(0);
    subdivisionSteps = 0;
    chooseSourceImage(this);
}

// ---- Source picture ----

void FractalTerrain::chooseSourceImage(const void* sender) {
    installSourcePicture(chooseAcceptablePicture());
    fitSubdivisionSlider();
    if (sender != this) {
        rebuild(this);
    }
}

SourcePicture FractalTerrain::chooseAcceptablePicture() {
    for (;;) {
        bool builtIn = selectSourceImagePath();
        SourcePictureLoad result = LoadSourcePicture(sourceImagePath);
        if (result.picture) {
            return std::move(*result.picture);
        }
        const std::string& message = result.error;
        if (builtIn) {
            // Choosing the same entry again would fail the same way.
            FatalError("Error: the built-in picture %s can't be used: %s\n", sourceImagePath.c_str(),
                       message.c_str());
        }
        CurrentPlatform().runAlert("Fractal Terrain", message, "OK");
    }
}

bool FractalTerrain::selectSourceImagePath() {
    if (sourcePopup.indexOfSelectedItem() >= kBuiltInPictureCount) {
        if (std::optional<std::string> chosen =
                CurrentPlatform().runOpenPanel(HomeDirectory(), kImageFileTypes)) {
            sourceImagePath = *chosen;
            return false;
        }
        sourcePopup.selectItemAtIndex(0);
    }
    std::string title = sourcePopup.titleOfSelectedItem();
    std::optional<std::string> path = PathForResource(title, "png");
    if (!path) {
        FatalError("Error: there is no built-in picture named: %s\n", title.c_str());
    }
    sourceImagePath = *path;
    return true;
}

void FractalTerrain::installSourcePicture(SourcePicture picture) {
    sourceImageSize = picture.size;
    sourceImage = std::move(picture.samples);
}

void FractalTerrain::fitSubdivisionSlider() {
    SubdivisionRange range = SubdivisionRangeForSize(sourceImageSize);
    subdivisionSlider.minValue = range.minValue;
    subdivisionSlider.maxValue = range.maxValue;
    subdivisionSlider.numberOfTickMarks =
        static_cast<int>(subdivisionSlider.maxValue - subdivisionSlider.minValue + 1.0);
    subdivisionSlider.setIntValue(static_cast<int>(subdivisionSlider.minValue));
    subdivisionSteps = static_cast<uint8_t>(subdivisionSlider.minValue);
}

void FractalTerrain::fractalSubdivision() {
    Timer(true);
    int32_t seed = -static_cast<int32_t>(std::time(nullptr));
    SubdividedHeightMap result =
        SubdivideHeightMap(sourceImage, sourceImageSize, subdivisionSteps, h, f, &seed);
    heightMap = std::move(result.samples);
    heightMapSize = result.size;
    double ms = static_cast<double>(static_cast<float>(Timer(false))) / 1000000.0;
    generationTimingField.stringValue = FormatString("%.4f ms", ms);
}

// ---- Build ----

void FractalTerrain::createGLResources() {
    std::optional<std::string> vertexSource = ReadResourceText("terrain", "vert");
    std::optional<std::string> fragmentSource = ReadResourceText("terrain", "frag");
    for (size_t i = 0; i < program_object.size(); ++i) {
        program_object[i] = LoadShaders(vertexSource, fragmentSource, std::string(kProgramPrefixes[i]));
        glUseProgram(program_object[i]);
        for (int unit = 0; unit < 6; ++unit) {
            glUniform1i(glGetUniformLocation(program_object[i], kSamplerUniforms[unit]), unit + 1);
        }
        glUseProgram(0);
    }
    glGenTextures(1, &heightTexture);
    for (size_t i = 0; i < terrainTextures.size(); ++i) {
        terrainTextures[i] = LoadTexture(PathForResource(kTerrainTextureNames[i], "png"),
                                         GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 1, 0.0f);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, heightTexture);
    for (size_t i = 0; i < terrainTextures.size(); ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE2 + i));
        glBindTexture(GL_TEXTURE_2D, terrainTextures[i]);
    }
    glActiveTexture(GL_TEXTURE0);
}

void FractalTerrain::rebuild(const void* /*sender*/) {
    if (program_object[0] == 0) {
        createGLResources();
    }
    fractalSubdivision();
    GLsizei n = heightMapSize;
    infoField.stringValue = infoText(sourceImageSize, heightMapSize);
    filter(this);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE32F_ARB, n, n, 0, GL_LUMINANCE, GL_FLOAT, heightMap.data());
    // Stays on the texture, so every later upload rebuilds the mipmap chain.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1);
    for (GLuint program : program_object) {
        glUseProgram(program);
        SetUniform(program, "heightTextureSize", static_cast<float>(n));
        glUseProgram(0);
    }
}

void FractalTerrain::filter(const void* /*sender*/) {
    glBindTexture(GL_TEXTURE_2D, heightTexture);
    GLint filtering = filterBilinearily ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtering);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering);
}

// ---- Drawing ----

void FractalTerrain::useProgram(uint8_t mode) const {
    GLuint program = program_object[mode];
    glUseProgram(program);
    SetUniform(program, "waterHeight", waterSlider.floatValue());
    SetUniform(program, "heightScale", scaleSlider.floatValue());
}

Octree& FractalTerrain::meshForCurrentSize() {
    int k = Log2Truncated(sourceImageSize) + subdivisionSteps - 4;
    auto& entry = terrainMeshes.at(static_cast<size_t>(k));
    if (auto* name = std::get_if<std::string>(&entry)) {
        auto mesh = std::make_shared<Octree>(*name);
        octree_struct* file = mesh->octree();
        octree_node* nodes = OctreeNodes(file);
        for (uint32_t i = 0; i < file->nodeCount; ++i) {
            nodes[i].aabbExtentY += kBoxWidening;
        }
        entry = mesh;
    }
    return *std::get<std::shared_ptr<Octree>>(entry);
}

void FractalTerrain::render() {
    Timer(true);
    globalSettings.wireframe = renderMode == 0 ? 1 : 0;
    useProgram(renderMode);
    Octree& mesh = meshForCurrentSize();
    mesh.render();
    if (renderMode != 0 && addWireframe) {
        globalSettings.wireframe = 1;
        glDisable(GL_DEPTH_TEST);
        useProgram(0);
        mesh.render();
        glEnable(GL_DEPTH_TEST);
    }
    glUseProgram(0);
    if (overlayHeightmap) {
        RenderTexture(heightTexture, heightMapSize);
    }
    glFinish();
    frameTimingField.stringValue = frameTimingText(Timer(false));
}

// ---- Camera commands ----

namespace {
// The scene's simulator when it is the terrain's; nothing otherwise.
TerrainSimulation* CurrentTerrainSimulation() {
    return scene != nullptr ? dynamic_cast<TerrainSimulation*>(scene->simulator().get()) : nullptr;
}
} // namespace

void FractalTerrain::stopCamera(const void* /*sender*/) {
    if (TerrainSimulation* simulation = CurrentTerrainSimulation()) {
        simulation->stopCamera();
    }
}

void FractalTerrain::resetCamera(const void* /*sender*/) {
    if (TerrainSimulation* simulation = CurrentTerrainSimulation()) {
        simulation->resetCamera();
    }
}
