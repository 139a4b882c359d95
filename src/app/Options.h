#pragma once
// Everything the command line and the environment tell Hillscape, read once by main and handed to
// the parts that need it as values:
//   hillscape [OPTIONS] [PICTURE]
// PICTURE is the name of a built-in picture ("Mountains", ...), else an image file ("./Mountains"
// is a file of that name). With --export-heightmap or --export-mesh the terrain is made and written without a
// window. Environment: HILLSCAPE_RESOURCES (the resource folder), HILLSCAPE_EXIT_AFTER_FRAMES (unattended
// runs), HILLSCAPE_FRAME_LOG, HILLSCAPE_PANEL_LAYOUT, HOME, XDG_CONFIG_HOME.
#include "terrain/ElevationImport.h"
#include "terrain/ErosionSettings.h"
#include "terrain/HeightMapImport.h"
#include "terrain/MeshSettings.h"
#include "terrain/NormalMapExport.h"
#include "terrain/Roughness.h"
#include "terrain/TerrainRecipe.h"
#include "terrain/TerrainSimplification.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace CLI {
class App;
}

class Options {
  public:
    // Looks up one environment variable; nothing when it is not set.
    using Environment = std::function<const char*(const char*)>;

    // Reads argv and the environment. After --help or --version (printed to out), or a wrong command
    // line (one line to err), returns the status to exit with: 0, or 2 for a mistake.
    std::optional<int> read(int argc, const char* const* argv, const Environment& environment,
                            std::ostream& out, std::ostream& err);

    bool exportsTerrain() const {
        return heightMapExport || meshExport || splatExport || normalMapExport || colourMapExport;
    }
    bool batch() const { return exportsTerrain() || saveRecipe; }
    // Sets the recipe's keys that the command line gives after --recipe; without --recipe, every
    // setting the options hold (their defaults are the recipe's).
    void applyTo(TerrainRecipe& recipe) const;
    // Whether the command line gave the option after --recipe (or at all, without one).
    bool gives(const std::string& name) const;
    bool hasElevation() const { return elevation.has_value(); }
    // HILLSCAPE_EXIT_AFTER_FRAMES's N: a positive whole number in decimal digits, else nothing.
    static std::optional<uint64_t> parseFrameCount(const char* text);
    // The settings folder for XDG_CONFIG_HOME's value (nullptr when unset) and the home folder.
    static std::string settingsFolderFor(const char* configHome, const std::string& home);

    // The terrain, in the viewer and in batch mode.
    std::optional<std::string> picture;
    std::optional<int32_t> seed;
    std::optional<int> steps;
    // Steps on to maps of 8192 a side ("Large maps" in the panel).
    bool largeMaps = false;
    // A height map opened as the terrain instead of subdividing a picture; a .r16's side and range.
    std::optional<std::string> openHeightMap;
    R16Layout r16;
    std::vector<float> r16Range; // --r16-range as given; r16.range once read
    Roughness roughness;
    // Erosion after subdivision, and the worker threads batch mode erodes on (0: all cores).
    ErosionSettings erosion;
    int threads = 0;
    // Batch mode: the files to write and how the mesh is raised.
    std::optional<std::string> heightMapExport;
    std::optional<std::string> meshExport;
    MeshSettings mesh;
    // The height map's side and engine preset (EnginePreset.h), checked against its file by batch mode.
    std::optional<uint16_t> exportSize;
    std::optional<std::string> preset;
    // Maps of the terrain at the height map's side: splat weights, normals, colours.
    std::optional<std::string> splatExport;
    std::optional<std::string> normalMapExport;
    NormalMapFormat normalMap;
    std::optional<std::string> colourMapExport;
    // --splat-rule texts, each checked by SetSplatRule when read, applied in order.
    std::vector<std::string> splatRules;
    // Elevation data in place of the picture: the map's side and how the raster is fitted to it.
    std::optional<std::string> elevation;
    uint16_t elevationSide = 1024;
    ElevationFit elevationFit = ElevationFit::Resample;
    // The mesh simplified to an error bound or a triangle budget, whole or in tiles.
    SimplifyTarget simplify;

    // A recipe file to start from, and where batch mode writes the recipe it used.
    std::optional<std::string> recipeFile;
    std::optional<std::string> saveRecipe;

    // From the environment.
    std::string resourceDirectory; // empty: found beside the executable
    std::string homeDirectory;
    // Where the viewer keeps what outlasts a session (the recent recipes, the recipe on screen):
    // $XDG_CONFIG_HOME/hillscape, or ~/.config/hillscape when that is unset or not absolute.
    std::string settingsFolder;
    bool unattended = false;      // HILLSCAPE_EXIT_AFTER_FRAMES is set: alerts never wait
    uint64_t exitAfterFrames = 0; // 0: run until the user quits
    bool frameLog = false;
    std::string panelLayoutPath; // empty: no layout file

  private:
    // The options given after --recipe, or all given without it, by name ("--seed", "PICTURE").
    std::set<std::string> overriding_;
    void noteOverridingOptions(const CLI::App& app);
    // Whether the optional value behind the option is set.
    bool has(const std::string& name) const;
    void readEnvironment(const Environment& environment, std::ostream& err);
};
