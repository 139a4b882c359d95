#pragma once
// The terrain node: source picture, fractal height map, the four render-mode programs, the
// height and terrain textures, the grid meshes of the seven sizes, and the panel state. It holds
// the fields and runs the actions; picture choice, timed subdivision, GL resources, the mesh
// cache and the drawing are each done by a collaborator below.
#include "app/PopUpButton.h"
#include "app/Slider.h"
#include "app/SourcePictureChooser.h"
#include "app/TerrainDrawing.h"
#include "app/TerrainGLResources.h"
#include "app/TerrainInfo.h"
#include "app/TerrainMeshCache.h"
#include "app/TerrainOverlay.h"
#include "app/TerrainSeed.h"
#include "app/TextField.h"
#include "app/TimedSubdivision.h"
#include "engine/SceneNode.h"
#include "terrain/BackgroundErosion.h"
#include "terrain/ErosionSettings.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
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
    // Work that makes later rebuilds quicker, for a moment when no frame waits (after the first).
    void prepareForRebuilds();
    void filter(const void* sender);
    void stopCamera(const void* sender);
    void resetCamera(const void* sender);
    void fractalSubdivision();
    void render() override;
    // Keeps the terrain as it was before erosion and stops the erosion that runs.
    void cancelErosion(const void* sender);

    // Panel controls.
    PopUpButton sourcePopup;
    Slider subdivisionSlider;
    Slider waterSlider;
    Slider scaleSlider;
    TextField infoField;
    TextField frameTimingField;
    TextField generationTimingField;
    TextField waterField;
    TextField scaleField;

    // Terrain state.
    std::vector<float> sourceImage;
    uint16_t sourceImageSize = 0;
    uint16_t heightMapSize = 0;
    std::string sourceImagePath;
    float h = 1.0f;
    float f = 0.5f;
    // Each step's own level in the noise exponent instead of the total step count.
    bool noisePerLevel = false;
    // The seed of each build: the clock unless the user chose one.
    TerrainSeed seed;
    // The water and scale sliders' values as held for the panel, from the start.
    float waterHeight = 0.0f;
    float heightScale = 0.0f;
    uint8_t subdivisionSteps = 0;
    uint8_t renderMode = 0; // 0 wireframe, 1 shading, 2 height coding, 3 terrain texturing
    bool overlayHeightmap = false;
    bool addWireframe = false;
    bool filterBilinearily = false;
    // Draw with the level-of-detail patches, keeping the geometric error under lodTolerance pixels.
    bool levelOfDetail = false;
    float lodTolerance = 1.0f;
    // Own storage, never shared with sourceImage.
    std::vector<float> heightMap;
    // Entry k: the name of the grid with 2^(k+4) cells per side until first drawn, then the mesh.
    TerrainMeshCache::Entries terrainMeshes;
    GLuint heightTexture = 0;
    std::array<GLuint, 5> terrainTextures{};
    std::array<GLuint, 4> program_object{};
    // The sizes shown in infoField, as numbers for the panel.
    TerrainInfo buildInfo;
    // Erosion after subdivision, off by default. It runs beside the view; heightMap stays the
    // subdivided map until it is done. The masks it left, empty while there are none.
    ErosionSettings erosionSettings;
    std::vector<float> flowMask;
    std::vector<float> depositionMask;
    TerrainOverlay overlayShows = TerrainOverlay::heights;
    bool erosionRunning() const { return erosion_.busy(); }
    float erosionProgress() const { return erosion_.progress(); }
    // What the corner overlay draws: the heights, or the chosen mask once there are masks.
    GLuint overlayTexture() const;

    // The triangles of the last frame, and the level of detail's last selection.
    const TriangleCounts& trianglesDrawn() const { return drawing_.triangles(); }
    const TerrainLod& lod() const { return drawing_.lod(); }

    static std::string frameTimingText(uint64_t nanoseconds);

  protected:
    const char* className() const override { return "FractalTerrain"; }

  private:
    void installSourcePicture(SourcePicture picture);
    void fitSubdivisionSlider();
    // Index into terrainMeshes of the grid for the current source size and steps.
    size_t meshIndexForCurrentSize() const;
    TerrainLook look() const;
    void startErosion();
    // Shows the result of an erosion that has finished since the last frame.
    void collectErosion();
    void fitScaleToHeights();

    SourcePictureChooser chooser_;
    TimedSubdivision subdivision_;
    TerrainGLResources resources_{program_object, heightTexture, terrainTextures};
    TerrainMeshCache meshes_{terrainMeshes};
    TerrainDrawing drawing_{resources_, meshes_};
    BackgroundErosion erosion_;
};

// Set by the constructor; main keeps the terrain alive in a shared_ptr.
extern FractalTerrain* gFractalTerrain;
