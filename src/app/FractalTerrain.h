#pragma once
// The terrain node: source picture, fractal height map, the four render-mode programs, the
// height and terrain textures, the grid meshes of the seven sizes, and the panel state. It holds
// the fields and runs the actions; picture choice, timed subdivision, GL resources, the mesh
// cache and the drawing are each done by a collaborator below.
#include "app/BuildFigures.h"
#include "app/ErosionStatus.h"
#include "app/HeightMapCache.h"
#include "app/MapHandOver.h"
#include "app/MapOverlayTexture.h"
#include "app/OpeningChoices.h"
#include "app/PopUpButton.h"
#include "app/RenderChoices.h"
#include "app/Slider.h"
#include "app/SourcePictureChooser.h"
#include "app/TerrainDrawing.h"
#include "app/TerrainErosion.h"
#include "app/TerrainGLResources.h"
#include "app/TerrainInfo.h"
#include "app/TerrainMeshCache.h"
#include "app/TerrainOverlay.h"
#include "app/TextField.h"
#include "app/TimedSubdivision.h"
#include "engine/SceneNode.h"
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapImport.h"
#include "terrain/TerrainRecipe.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FractalTerrain : public SceneNode {
  public:
    // init: stores the terrain in gFractalTerrain.
    FractalTerrain();
    ~FractalTerrain() override;

    // Selects the first source picture without building, or the picture named at start (a file or a
    // built-in picture's title) through the same tests and alerts.
    void awakeFromNib(const std::string& startPicture = "");
    // Actions; sender is the control (or object) that sent them.
    void chooseSourceImage(const void* sender);
    // A file dropped onto the window, taken as if chosen in the file chooser: through the same
    // tests, a refused one shown in the same alert (the terrain then stays as it is).
    void chooseDroppedImage(const std::string& path);
    void rebuild(const void* sender);
    // An exported height map as the terrain itself, without subdivision, a .r16 with opening()'s layout; a
    // refused one is an alert and the terrain stays. chooseHeightMap asks for the file first and opens
    // it, except a .r16, whose side and range the file does not hold: its path is given back for the
    // caller to ask them.
    void openHeightMap(const std::string& path);
    std::optional<std::string> chooseHeightMap(const void* sender);
    // Makes the terrain recipe describes: its picture (a file must still hold the bytes it records),
    // steps, noise, the seed it records (TerrainSeed::forRecordedBuild), erosion and mesh settings. A
    // picture or steps it cannot have are an alert naming source, and the terrain stays as it was.
    bool applyRecipe(const TerrainRecipe& wanted, const std::string& source);
    // The map on screen with the subdivision it came from and its masks, as the undo cache keeps it.
    CachedTerrain shownTerrain() const;
    // Goes back to an undo step: settings into the panel, and the map of shown on screen, from cached
    // when given (an upload), else made anew with the seed shown records. False, after the alert, when
    // shown's picture file has changed since; the terrain then stays.
    bool restoreStep(const TerrainRecipe& settings, const TerrainRecipe& shown, const CachedTerrain* cached);
    // Elevation data (ElevationImport.h) as the terrain at opening()'s side, without subdivision: at its
    // true relief as far as the scale slider reaches, and no water over the lowest ground. A file that
    // cannot be read is an alert and the terrain stays. chooseElevationData asks for the file first.
    void openElevationData(const std::string& path);
    void chooseElevationData(const void* sender);
    // How the two open the files: a .r16's layout, the elevation data's side and fit.
    OpeningChoices& opening() { return opening_; }
    const OpeningChoices& opening() const { return opening_; }
    // Work that makes later rebuilds quicker, for a moment when no frame waits (after the first).
    void prepareForRebuilds();
    void filter(const void* sender);
    // recipe().largeMaps changed: the steps slider's range follows, and a map it no longer allows is rebuilt
    // at the largest steps it does.
    void largeMapsChanged(const void* sender);
    void stopCamera(const void* sender);
    void resetCamera(const void* sender);
    // A new seed, then subdivideRecipe.
    bool fractalSubdivision();
    void render() override;
    // Erodes the subdivided map anew with the erosion settings, or shows it as subdivision made it
    // when they are off; the subdivision is kept.
    void erode(const void* sender);
    // Stops the erosion that runs and shows again the terrain that was on screen before it.
    void cancelErosion(const void* sender);
    // Stops the erosion that runs and keeps the map of the steps it has done.
    void applyErosion(const void* sender);

    // Panel controls, public by design under these names: the panel binds to them. The sliders'
    // values are the recipe's steps, water level and height scale.
    PopUpButton sourcePopup;
    Slider subdivisionSlider;
    Slider waterSlider;
    Slider scaleSlider;
    TextField infoField;
    TextField frameTimingField;
    TextField generationTimingField;
    TextField waterField;
    TextField scaleField;

    // Every setting that makes the terrain: the installed picture, the subdivision steps, the noise
    // (roughness.h and .f), the seed of the build on screen (the clock's unless kept), the erosion, and
    // the mesh's waterHeight, heightScale and filterBilinearily. The panel's controls write it; the
    // sliders are bound to it, so it stays where the terrain is.
    TerrainRecipe& recipe() { return recipe_; }
    const TerrainRecipe& recipe() const { return recipe_; }
    // Terrain state, public by design under these names: the drawing, the exports and the panel read it.
    std::vector<float> sourceImage;
    uint16_t sourceImageSize = 0;
    uint16_t heightMapSize = 0;
    std::string sourceImagePath;
    // The render mode, the overlay, the added wireframe and the level of detail: the panel's to change,
    // each frame's to read.
    RenderChoices& look() { return look_; }
    const RenderChoices& look() const { return look_; }
    // The splat map's layers, for its export and the overlay (the Layers section).
    SplatRules splatRules;
    // The map on screen with its masks, as the splat, normal and colour maps take it.
    SplatInputs splatInputs() const;
    // The level of detail is chosen, or the map is larger than the largest grid mesh.
    bool drawsLevelOfDetail() const;
    // Own storage, never shared with sourceImage.
    std::vector<float> heightMap;
    // The programs, the height and terrain textures, and the grid meshes (entry k: the name of the grid
    // with 2^(k+4) cells per side until first drawn, then the mesh).
    const TerrainGLResources& graphics() const { return resources_; }
    const TerrainMeshCache::Entries& terrainMeshes() const { return meshes_.entries(); }
    // The sizes shown in infoField, as numbers for the panel.
    const TerrainInfo& buildInfo() const { return buildInfo_; }
    // Erosion after subdivision (recipe().erosion), off by default. It runs beside the view, which shows
    // its map every few steps; the masks it left and the erosion of the map on screen are there.
    const TerrainErosion& erosion() const { return erosion_; }
    // The recipe that rebuilds the terrain on screen: its erosion the one shown (none, or the steps
    // a stopped run had done when applied). None rebuilds an opened height map.
    TerrainRecipe shownRecipe() const;
    bool shownMapIsOpened() const { return shownMapIsOpened_; }
    // The facts of the elevation data the map on screen was opened from (its samples left out), so that
    // a height-map export carries its metres and georeference; nothing for any other map.
    const std::optional<ElevationMap>& shownElevation() const { return shownElevation_; }
    // A map over the largest grid's side on its way to the screen, the map before still drawn.
    bool preparingMap() const { return handOver_.busy(); }
    // heightMap is what the frames draw: no map on its way has brought other heights into it yet.
    bool heightMapIsDrawn() const { return !handOver_.bringsOtherHeights(); }
    float mapPreparationProgress() const { return handOver_.progress(); }
    // While held, a large map on its way stays unfinished (MapHandOver::hold), for tests.
    void holdMapPreparation(bool held) { handOver_.hold(held); }
    // What the corner overlay draws: the map chosen in the Layers section, else the heights, or the
    // chosen mask once there are masks.
    GLuint overlayTexture() const;

    // Changes whenever the frames draw another height map, or draw it another way (height scale, water,
    // mode, filtering, level of detail), so that what lies under a still pointer may have moved.
    uint64_t drawnRevision() const { return drawnRevision_; }
    // Changes only when the frames draw another height map (a new build, an erosion's next map).
    uint64_t drawnMapRevision() const { return drawnMapRevision_; }

    // The triangles of the last frame, and the level of detail's last selection.
    const TriangleCounts& trianglesDrawn() const { return drawing_.triangles(); }
    const TerrainLod& lod() const { return drawing_.lod(); }

    static std::string frameTimingText(uint64_t nanoseconds);
    // The memory the map takes and its stages' times, for the panel.
    BuildFigures buildFigures() const;

  protected:
    const char* className() const override { return "FractalTerrain"; }

  private:
    void installSourcePicture(SourcePicture picture);
    // A recipe's picture read through its tests; nothing after the alert naming source.
    std::optional<SourcePicture> loadRecipePicture(const RecipePicture& picture,
                                                   const std::string& source) const;
    // The popup and sourceImagePath name a recipe's picture.
    void selectRecipePicture(const RecipePicture& picture);
    // Shows the map subdivision just made, and erodes it when the recipe asks for that.
    void showSubdivided();
    // The map subdivision made is the one erosion starts from, and its sizes are shown.
    void takeSubdivided();
    // Reads and installs picture unless it is the one installed; false after the alert naming source.
    bool installRecipePicture(const RecipePicture& picture, const std::string& source);
    // The sizes of the map now in heightMap, in infoField.
    void refreshLargeMapErrors();
    void showSizes();
    // Subdivides with the recipe as it stands, its seed included; true when the map is in heightMap,
    // false when a large map is made beside the view, to come through the hand-over.
    bool subdivideRecipe();
    void subdivideBesideTheView(uint16_t side);
    void fitSubdivisionSlider();
    // The slider's range for the picture and recipe().largeMaps, the steps kept where it still allows them.
    void fitSubdivisionRange();
    // Index into terrainMeshes of the grid for the current source size and steps.
    size_t meshIndexForCurrentSize() const;
    TerrainLook frameLook() const;
    // Takes a map that has come through the hand-over as the one drawn.
    void takeHandedOverMap();
    // Erodes the map erosion starts from when built asks for that.
    void startErosion(const TerrainRecipe& built);
    // Shows the newest partial map of the run, or its result once it has finished.
    void collectErosion();
    void show(ShownTerrain terrain);
    // A large map goes through the hand-over, with its masks' textures when given.
    void uploadHeightMap(MapHandOver::MakeLayers masks = {});
    // An opened map (a height map, elevation data) from path as the terrain, in place of the build.
    void showOpenedMap(std::vector<float> samples, uint16_t side, const std::string& path);
    void fitScaleToHeights();

    TerrainRecipe recipe_;
    RenderChoices look_;
    SourcePictureChooser chooser_;
    TimedSubdivision subdivision_;
    TerrainGLResources resources_;
    TerrainMeshCache meshes_;
    TerrainDrawing drawing_{resources_, meshes_};
    TerrainErosion erosion_;
    MapHandOver handOver_;
    // The recipe of the last map the hand-over was asked to make, whose erosion starts when it is drawn.
    TerrainRecipe madeRecipe_;
    MapOverlayTexture mapOverlay_;
    OpeningChoices opening_;
    TerrainInfo buildInfo_;
    // The side of the map the height texture and the drawing hold; 0 before the first.
    uint16_t drawnMapSize_ = 0;
    bool shownMapIsOpened_ = false;
    std::optional<ElevationMap> shownElevation_;
    // How long the upload of the map on screen took.
    std::optional<double> uploadMilliseconds_;
    TerrainLook drawnLook_;
    uint64_t drawnRevision_ = 0;
    uint64_t drawnMapRevision_ = 0;
};

// Set by the constructor; main keeps the terrain alive in a shared_ptr.
extern FractalTerrain* gFractalTerrain;
