/*
 * Turns the command line and environment into the fields of Options, and those fields into a
 * recipe. The Add functions bind each option to a field and attach its checks; read then parses,
 * tests what depends on several options at once, notes which options follow --recipe and reads the
 * environment last. Afterwards applyTo copies fields into a recipe, guided by the names noted, so
 * read has to come first. A mistake on the command line ends read with one line of text and status
 * 2, while a bad frame count in the environment gives just a warning.
 */
#include "app/Options.h"

#include "app/SourcePictureChooser.h"
#include "engine/StringFormat.h"
#include "terrain/TerrainSeed.h"

#include "terrain/EnginePreset.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/RecipeFile.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainExport.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef HILLSCAPE_VERSION
#error "HILLSCAPE_VERSION names the version --version prints"
#endif

namespace {

const char* const kUsage = "usage: hillscape [OPTIONS] [PICTURE]; hillscape --help lists the options";

// The most steps a picture can take: a one-pixel picture up to the largest map.
const int kSteps = std::countr_zero(kMaxHeightMapSize);
// The trailing zero bits of a power of two are its exponent, so a side of 1024 gives 10 steps and
// 8192 gives 13.
const int kLargeMapSteps = std::countr_zero(kMaxLargeHeightMapSize);

std::string Number(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// A number from min to max; the message names the range as the user would write it, in as many
// digits as the limits hold (6 for a float).
CLI::Validator Within(double min, double max, int digits = 10) {
    // Made once and copied into the lambda, since CLI11 runs the validator long after this
    // function has returned.
    const std::string range = Number(min, digits) + " to " + Number(max, digits);
    return CLI::Validator(
        [min, max, range](std::string& text) {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Either nothing was read, as in "abc" or an empty text, or something follows the
            // number, as in "5x".
            if (end == text.c_str() || *end != '\0') {
                return text + " is not a number from " + range;
            }
            // An empty string tells CLI11 that the value is accepted. The test is written as what
            // must hold, so that "nan", which strtod reads, fails both comparisons and is refused.
            return value >= min && value <= max ? std::string() : text + " is outside the range " + range;
        },
        "from " + range);
}

// A whole number from min to max written in decimal: "010" is ten (not octal eight), "0x10" and
// "2.5" are refused naming the range. The text is handed on without its leading zeros.
CLI::Validator WholeWithin(long long min, long long max) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return CLI::Validator(
        [min, max, range](std::string& text) {
            // The index of the first digit: 1 after a minus sign, else 0.
            const size_t digits = text.starts_with('-') ? 1 : 0;
            // The first half refuses an empty text and a lone "-", the second anything with
            // another character in it, such as "+5", " 5" or "2.5".
            if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) {
                return text + " is not a whole number from " + range;
            }
            // A negative whole number is reported as out of range rather than as no number; "-0"
            // ends here too.
            if (digits == 1) {
                return text + " is outside the range " + range; // every range here starts at 0 or above
            }
            // strtoull sets errno on failure but does not clear it on success, so an older ERANGE
            // would otherwise refuse a good number.
            errno = 0;
            const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
            // A number too long for 64 bits comes back as the largest value with ERANGE. Raising
            // min to 0 keeps a negative limit from turning into a huge unsigned one in the cast.
            if (errno == ERANGE || value < static_cast<unsigned long long>(std::max(min, 0LL)) ||
                value > static_cast<unsigned long long>(max)) {
                return text + " is outside the range " + range;
            }
            // The rewritten text reaches the conversion only when the validator is attached with
            // transform; check would discard the change, and "010" would go on as it was typed.
            text = std::to_string(value);
            return std::string();
        },
        "from " + range);
}

CLI::Validator Within(const ControlRange& range) {
    // Six digits keep a float limit readable: 0.1f widened to double would show as 0.1000000015 in
    // ten.
    return Within(range.min, range.max, 6);
}

// An export file whose extension names a format of the kind.
CLI::Validator FormatCheck(ExportKind kind) {
    return CLI::Validator(
        [kind](std::string& path) {
            return ExportFormatForPath(path, kind) != nullptr
                       ? std::string()
                       : path + ": the file name must end in " + ExportExtensionList(kind);
        },
        "FILE");
}

// CLI11 keeps references to the fields, so options has to outlive the parse. The fields that are
// std::optional stay empty unless their option is given, which has relies on later; the others
// already hold their defaults, and capture_default_str copies these into the help text.
void AddTerrainOptions(CLI::App& app, Options& options) {
    app.add_option("PICTURE", options.picture,
                   "Source picture: an image file, or a built-in picture (Mountains, Island, Canyon, Hills)");
    app.add_option("--seed", options.seed,
                   "Seed of the noise; the same picture, steps and seed make the same terrain")
        ->transform(WholeWithin(TerrainSeed::kSmallest, TerrainSeed::kLargest));
    // The check allows the steps of the large maps whether or not --large-maps is given, because
    // that flag may come later on the line. The lower limit is applied in read, once both are
    // known.
    app.add_option("--steps", options.steps,
                   "Subdivision steps (the picture's side times 2^steps is 16 to 1024, or 8192 with "
                   "--large-maps)")
        ->transform(WholeWithin(0, kLargeMapSteps));
    app.add_flag("--large-maps", options.largeMaps,
                 "Maps of 2048, 4096 and 8192 a side, drawn through the level of detail");
    app.add_option("--open-heightmap", options.openHeightMap,
                   "Open an exported height map (.png with its HeightRange, .r16, .tif/.tiff; a power-of-two "
                   "side from 16 to 8192) as the terrain instead of subdividing a picture");
    app.add_option("--r16-size", options.r16.side, "Side of a .r16 height map (0: from the file's length)")
        ->check(Within(0, kMaxLargeHeightMapSize))
        ->capture_default_str();
    // Takes both numbers after one --r16-range and checks each by itself; read tests them as a
    // pair and moves them to r16.range.
    app.add_option("--r16-range", options.r16Range,
                   "Heights of a .r16 height map's values 0 and 65535 (default 0 1)")
        ->expected(2)
        ->check(Within(-kLargestR16Height, kLargestR16Height));
    app.add_option("--roughness", options.roughness.h, "Noise exponent factor h")
        ->check(Within(kRoughnessRange))
        ->capture_default_str();
    app.add_option("--amplitude", options.roughness.f, "Noise amplitude factor f")
        ->check(Within(kAmplitudeRange))
        ->capture_default_str();
    app.add_flag("--noise-per-level", options.roughness.noisePerLevel,
                 "Each step's own level in the noise exponent: finer levels get smaller noise");
}

void AddErosionOptions(CLI::App& app, Options& options) {
    ErosionSettings& erosion = options.erosion;
    app.add_flag("--erode", erosion.hydraulic, "Hydraulic erosion after subdivision: rain carves valleys");
    app.add_flag("--thermal", erosion.thermal, "Thermal erosion after subdivision: steep slopes slide");
    // The limits are cast because WholeWithin compares whole numbers; a fraction in them would be
    // cut off.
    app.add_option("--erosion-steps", erosion.steps, "Time steps of erosion")
        ->transform(WholeWithin(static_cast<long long>(kErosionStepsRange.min),
                                static_cast<long long>(kErosionStepsRange.max)))
        ->capture_default_str();
    app.add_option("--rain", erosion.rain, "Water on every cell per time step, in map heights")
        ->check(Within(kRainRange))
        ->capture_default_str();
    app.add_option("--strength", erosion.strength, "How readily ground dissolves, settles and slides")
        ->check(Within(kStrengthRange))
        ->capture_default_str();
    app.add_option("--talus", erosion.talusDegrees,
                   "Steepest stable slope in degrees, at the height scale 60")
        ->check(Within(kTalusRange))
        ->capture_default_str();
    app.add_flag(
        "--drainage", erosion.drainage,
        "Rivers after subdivision: a drainage network whose streams cut valleys and lay down sediment");
    app.add_option("--uplift", erosion.uplift,
                   "Rise of the ground under the rivers per time step, in map heights")
        ->check(Within(kUpliftRange))
        ->capture_default_str();
    app.add_option("--area-exponent", erosion.areaExponent,
                   "How much faster a river cuts as the area it drains grows")
        ->check(Within(kAreaExponentRange))
        ->capture_default_str();
    // The thread count is not in the table of applyTo, so it never enters a recipe.
    app.add_option("--threads", options.threads,
                   "Worker threads of the erosion in batch mode (0 or more than the cores: all cores)")
        ->transform(WholeWithin(0, 1024))
        ->capture_default_str();
}

void AddRecipeOptions(CLI::App& app, Options& options) {
    // The place of --recipe on the line matters: noteOverridingOptions keeps the names that follow
    // it, and options before it do not change the recipe.
    app.add_option(
        "--recipe", options.recipeFile,
        "Start from the recipe in FILE (a recipe file or the .json beside an export); options after it "
        "override its keys");
    app.add_option("--save-recipe", options.saveRecipe,
                   "Write the recipe of the terrain made to FILE (batch mode), seed included");
}

void AddExportOptions(CLI::App& app, Options& options) {
    // The extension is checked during the parse, so a file name of no known format ends the
    // program's start with status 2 instead of failing after the terrain is made.
    app.add_option("--export-heightmap", options.heightMapExport,
                   "Write the height map without opening a window: " +
                       ExportFormatHelp(ExportKind::heightMap))
        ->check(FormatCheck(ExportKind::heightMap));
    app.add_option("--export-mesh", options.meshExport,
                   "Write the raised terrain without opening a window: " + ExportFormatHelp(ExportKind::mesh))
        ->check(FormatCheck(ExportKind::mesh));
    app.add_option("--height-scale", options.mesh.heightScale, "Height scale of the mesh")
        ->check(Within(kHeightScaleRange))
        ->capture_default_str();
    app.add_option("--water-level", options.mesh.waterHeight,
                   "Water level of the mesh (the surface stays above it)")
        ->check(Within(kWaterHeightRange))
        ->capture_default_str();
    app.add_flag("--linear-filtering", options.mesh.filterBilinearily,
                 "Heights filtered linearly between samples, as the viewer's filtering switch does");
    app.add_option("--export-size", options.exportSize,
                   "Side of the exported height map, resampled from the map (its own side: an exact copy)")
        ->transform(WholeWithin(kSmallestExportSide, kLargestExportSide));
    app.add_option("--preset", options.preset,
                   "Height map for a game engine (" + EnginePresetNames() +
                       "): its sides, format and byte order, and its placement in FILE.json")
        ->check(CLI::Validator(
            [](std::string& name) {
                return EnginePresetNamed(name) ? std::string()
                                               : name + " is none of the presets " + EnginePresetNames();
            },
            "NAME"));
}

// The format is looked up among those of the height map, which include others than .png, so the
// one found is narrowed by its first extension. The splat, normal and colour maps all use this
// check, though they are not height maps.
CLI::Validator PngFile() {
    return CLI::Validator(
        [](std::string& path) {
            const ExportFormat* format = ExportFormatForPath(path, ExportKind::heightMap);
            return format && format->extensions.front() == ".png" ? std::string()
                                                                  : path + ": the file name must end in .png";
        },
        "FILE");
}

// Besides the maps, this registers the simplification and tiling of the mesh and the elevation
// data with its side and fit.
void AddMapOptions(CLI::App& app, Options& options) {
    app.add_option(
           "--export-splat", options.splatExport,
           "Write the splat map of grass, rock, snow and sediment (.png RGBA, and FILE-LAYER.png per layer)")
        ->check(PngFile());
    app.add_option("--export-normal-map", options.normalMapExport,
                   "Write the tangent-space normal map of the mesh (.png RGB)")
        ->check(PngFile());
    // The range lets 9 to 15 through and gives the usual message for numbers beyond it; IsMember
    // then leaves just 8 and 16.
    app.add_option("--normal-map-bits", options.normalMap.bits,
                   "Bits per component of the normal map (8 or 16)")
        ->transform(WholeWithin(8, 16))
        ->check(CLI::IsMember({8, 16}))
        ->capture_default_str();
    // The transformer replaces the name, in upper or lower case, by the enumerator's value. The
    // default is written by hand because the help would otherwise show a number; default_str sets
    // no field, so this text must be kept in step with the default in NormalMapFormat.
    app.add_option("--normal-map-convention", options.normalMap.convention,
                   "Green up (OpenGL) or down (DirectX) in the normal map")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, NormalConvention>{{"opengl", NormalConvention::OpenGL},
                                                    {"directx", NormalConvention::DirectX}},
            CLI::ignore_case))
        ->default_str("opengl");
    app.add_option("--splat-rule", options.splatRules,
                   "A splat layer's range, rock.slope=40:90 (LAYER rock, snow or sediment; QUANTITY height, "
                   "slope, flow or deposition), or its softness, snow.softness=0.1; repeatable")
        ->check(CLI::Validator(
            [](std::string& rule) {
                // The rule is tried on a recipe that is thrown away, just for the message
                // SetSplatRule returns, empty when it takes the rule. The text itself is stored
                // and applied to the real recipe in applyTo.
                TerrainRecipe scratch;
                return SetSplatRule(scratch, rule);
            },
            "LAYER.QUANTITY=LOWEST:HIGHEST"));
    app.add_option("--simplify-error", options.simplify.largestError,
                   "Simplify the exported mesh to this largest vertical error in world units")
        ->check(Within(0.001, kLargestSimplifyError, 6));
    app.add_option("--triangle-budget", options.simplify.triangleBudget,
                   "Simplify the exported mesh to at most about this many triangles")
        ->check(Within(2, static_cast<double>(kLargestTriangleBudget)));
    app.add_option(
           "--mesh-tiles", options.simplify.tiles,
           "Write the mesh as N x N tiles whose edges meet exactly (FILE-tile-ROW-COLUMN.glb or .stl)")
        ->check(Within(1, kLargestTileCount))
        ->capture_default_str();
    app.add_option(
        "--elevation", options.elevation,
        "Elevation data (GeoTIFF, SRTM .hgt, ESRI ASCII grid) in place of the picture, heights in metres");
    // Sides that are no power of two pass here, since batch mode takes them; read refuses them for
    // the viewer.
    app.add_option("--elevation-side", options.elevationSide, "Side of the map made from the elevation data")
        ->check(Within(kSmallestElevationSide, kLargestElevationSide))
        ->capture_default_str();
    // As with the normal map's convention, the default shown is written by hand and must match the
    // initial value of elevationFit.
    app.add_option("--elevation-fit", options.elevationFit,
                   "Fit the raster's centred square to the side by resampling or cropping")
        ->transform(
            CLI::CheckedTransformer(std::map<std::string, ElevationFit>{{"resample", ElevationFit::Resample},
                                                                        {"crop", ElevationFit::Crop}},
                                    CLI::ignore_case))
        ->default_str("resample");
    app.add_option("--export-colour-map", options.colourMapExport,
                   "Write the terrain-texturing colours seen from above, without light (.png RGB)")
        ->check(PngFile());
}

// An empty HOME counts as unset. The folder then comes from the user database, and is "/" when the
// user has no entry there. The result is a copy because getpwuid may overwrite its storage at the
// next call.
std::string HomeFrom(const char* home) {
    if (home != nullptr && *home) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_dir : "/";
}

} // namespace

std::optional<int> Options::read(int argc, const char* const* argv, const Environment& environment,
                                 std::ostream& out, std::ostream& err) {
    CLI::App app("Hillscape: fractal terrain from a picture, in a viewer or written to files.", "hillscape");
    app.set_version_flag("--version", "hillscape " HILLSCAPE_VERSION);
    // The order of these calls does not affect which options override a recipe; that follows from
    // the order on the command line.
    AddTerrainOptions(app, *this);
    AddErosionOptions(app, *this);
    AddExportOptions(app, *this);
    AddMapOptions(app, *this);
    AddRecipeOptions(app, *this);
    try {
        // CLI11 throws for --help and --version as well as for mistakes. Both of those types
        // derive from ParseError, so their handlers have to stand before the general one, or
        // asking for help would end with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "hillscape: " << OneLine(error.what()) << " (" << kUsage << ")\n";
        return 2;
    }
    // Empty means that --r16-range was not given and r16 keeps its default range. Otherwise
    // expected(2) has made sure of two values, so both indexes exist.
    if (!r16Range.empty()) {
        r16.range = {r16Range[0], r16Range[1]};
        if (const std::string fault = R16RangeFault(r16.range); !fault.empty()) {
            err << "hillscape: --r16-range: " << fault << " (" << kUsage << ")\n";
            return 2;
        }
    }
    // With 12 steps even a one-pixel picture becomes 4096 a side, which needs --large-maps.
    // Without --steps there is nothing to test here.
    if (steps && *steps > kSteps && !largeMaps) {
        err << "hillscape: --steps: " << *steps << " is outside the range 0 to " << kSteps
            << " (--large-maps takes it to " << kLargeMapSteps << ") (" << kUsage << ")\n";
        return 2;
    }
    // The grids the viewer draws have sides of powers of two; the side is kept for the panel's opening
    // of elevation data when no file is given here.
    if (!batch() && !std::has_single_bit(elevationSide)) {
        err << "hillscape: --elevation-side: the viewer takes a power of two, not " << elevationSide << " ("
            << kUsage << ")\n";
        return 2;
    }
    // The names are copied now because app and the options it owns are gone when read returns.
    noteOverridingOptions(app);
    // Comes after every early return, so the fields from the environment stay untouched after
    // --help, --version or a mistake.
    readEnvironment(environment, err);
    return std::nullopt;
}

void Options::noteOverridingOptions(const CLI::App& app) {
    const std::vector<CLI::Option*> order = app.parse_order();
    const auto recipe = std::find_if(order.begin(), order.end(), [](const CLI::Option* option) {
        return option->get_name() == "--recipe";
    });
    // Starts just behind --recipe, or at the first option when there is none, so that every option
    // given counts.
    for (auto option = recipe == order.end() ? order.begin() : recipe + 1; option != order.end(); ++option) {
        // These names are the ones applyTo looks up, so the strings in its table have to equal
        // what get_name returns, with "PICTURE" for the positional.
        overriding_.insert((*option)->get_name());
    }
}

// Each entry of the table pairs an option's name with the step that copies its field into the
// recipe; the loop at the end decides which steps run. An option without an entry leaves the
// recipe alone.
void Options::applyTo(TerrainRecipe& recipe) const {
    using Apply = std::function<void(TerrainRecipe&)>;
    // Without --recipe, the options fill the default recipe: those left out hold its defaults.
    const std::vector<std::pair<const char*, Apply>> keys = {
        {"PICTURE",
         [this](TerrainRecipe& r) { r.picture = SourcePictureChooser::recipePictureNamed(*picture); }},
        {"--seed", [this](TerrainRecipe& r) { r.seed.keep(*seed); }},
        {"--steps", [this](TerrainRecipe& r) { r.subdivisionSteps = static_cast<uint8_t>(*steps); }},
        {"--large-maps", [this](TerrainRecipe& r) { r.largeMaps = largeMaps; }},
        {"--roughness", [this](TerrainRecipe& r) { r.roughness.h = roughness.h; }},
        {"--amplitude", [this](TerrainRecipe& r) { r.roughness.f = roughness.f; }},
        {"--noise-per-level",
         [this](TerrainRecipe& r) { r.roughness.noisePerLevel = roughness.noisePerLevel; }},
        {"--erode", [this](TerrainRecipe& r) { r.erosion.hydraulic = erosion.hydraulic; }},
        {"--thermal", [this](TerrainRecipe& r) { r.erosion.thermal = erosion.thermal; }},
        {"--drainage", [this](TerrainRecipe& r) { r.erosion.drainage = erosion.drainage; }},
        {"--uplift", [this](TerrainRecipe& r) { r.erosion.uplift = erosion.uplift; }},
        {"--area-exponent", [this](TerrainRecipe& r) { r.erosion.areaExponent = erosion.areaExponent; }},
        {"--erosion-steps", [this](TerrainRecipe& r) { r.erosion.steps = erosion.steps; }},
        {"--rain", [this](TerrainRecipe& r) { r.erosion.rain = erosion.rain; }},
        {"--strength", [this](TerrainRecipe& r) { r.erosion.strength = erosion.strength; }},
        {"--talus", [this](TerrainRecipe& r) { r.erosion.talusDegrees = erosion.talusDegrees; }},
        {"--height-scale", [this](TerrainRecipe& r) { r.mesh.heightScale = mesh.heightScale; }},
        {"--water-level", [this](TerrainRecipe& r) { r.mesh.waterHeight = mesh.waterHeight; }},
        {"--linear-filtering",
         [this](TerrainRecipe& r) { r.mesh.filterBilinearily = mesh.filterBilinearily; }},
        {"--export-size", [this](TerrainRecipe& r) { r.exports.side = *exportSize; }},
        {"--preset", [this](TerrainRecipe& r) { r.exports.preset = *preset; }},
        {"--simplify-error",
         [this](TerrainRecipe& r) { r.exports.mesh.largestError = simplify.largestError; }},
        {"--triangle-budget",
         [this](TerrainRecipe& r) { r.exports.mesh.triangleBudget = simplify.triangleBudget; }},
        {"--mesh-tiles", [this](TerrainRecipe& r) { r.exports.mesh.tiles = simplify.tiles; }},
        {"--normal-map-bits", [this](TerrainRecipe& r) { r.exports.normalMap.bits = normalMap.bits; }},
        {"--normal-map-convention",
         [this](TerrainRecipe& r) { r.exports.normalMap.convention = normalMap.convention; }},
        {"--splat-rule",
         [this](TerrainRecipe& r) {
             // The returned message is not looked at, as each rule passed the same function during
             // the parse. Without any rule the loop does nothing, so this step may run even when
             // the option was not given.
             for (const std::string& rule : splatRules) {
                 SetSplatRule(r, rule);
             }
         }},
    };
    // The steps of these five read a std::optional, which must hold a value before they run. A new
    // entry that does so has to be added both here and in has.
    const std::set<std::string> valued = {"PICTURE", "--seed", "--steps", "--export-size", "--preset"};
    for (const auto& [name, apply] : keys) {
        // With a recipe, just the options after it are applied: "--rain" left out keeps the
        // recipe's rain. Without one, the rain field is copied whether given or not, and of the
        // five above those that hold a value. An option noted by gives was parsed, so its optional
        // is filled.
        if (recipeFile ? gives(name) : valued.count(name) == 0 || has(name)) {
            apply(recipe);
        }
    }
}

bool Options::gives(const std::string& name) const {
    // Names match exactly, dashes included, and before read the set is empty, so the answer is
    // false.
    return overriding_.count(name) != 0;
}

// Answers for the five names in valued; for any other name it is false even when the option was
// given.
bool Options::has(const std::string& name) const {
    return (name == "PICTURE" && picture) || (name == "--seed" && seed) || (name == "--steps" && steps) ||
           (name == "--export-size" && exportSize) || (name == "--preset" && preset);
}

// The text must not be null. Leading zeros are harmless: "007" gives 7, in decimal.
std::optional<uint64_t> Options::parseFrameCount(const char* text) {
    // strtoull alone would take "", " 5", "+5", "-5" and "5x".
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return std::nullopt;
    }
    // Cleared first, so that ERANGE afterwards can only come from this conversion.
    errno = 0;
    const unsigned long long count = std::strtoull(text, nullptr, 10);
    // Zero is refused because exitAfterFrames uses 0 for running until the user quits.
    if (errno == ERANGE || count == 0) {
        return std::nullopt;
    }
    return count;
}

std::string Options::settingsFolderFor(const char* configHome, const std::string& home) {
    // A relative XDG_CONFIG_HOME is invalid and to be ignored, as the XDG base directory rules say.
    const bool given = configHome != nullptr && std::filesystem::path(configHome).is_absolute();
    // With the home folder "/home/me", an unset, empty or relative value gives
    // "/home/me/.config/hillscape", while "/data/conf" gives "/data/conf/hillscape".
    return ((given ? std::filesystem::path(configHome) : std::filesystem::path(home) / ".config") /
            "hillscape")
        .string();
}

void Options::readEnvironment(const Environment& environment, std::ostream& err) {
    // Turns an unset variable into an empty string, so the fields filled through it cannot tell
    // unset from empty.
    auto text = [&](const char* name) {
        const char* value = environment(name);
        return std::string(value != nullptr ? value : "");
    };
    resourceDirectory = text("HILLSCAPE_RESOURCES");
    // Has to be set before settingsFolder, which falls back on it.
    homeDirectory = HomeFrom(environment("HOME"));
    settingsFolder = settingsFolderFor(environment("XDG_CONFIG_HOME"), homeDirectory);
    // Only the presence counts: an empty value or "0" turns the log on as well.
    frameLog = environment("HILLSCAPE_FRAME_LOG") != nullptr;
    panelLayoutPath = text("HILLSCAPE_PANEL_LAYOUT");
    if (const char* frames = environment("HILLSCAPE_EXIT_AFTER_FRAMES")) {
        const std::optional<uint64_t> count = parseFrameCount(frames);
        if (!count) {
            err << "Warning: HILLSCAPE_EXIT_AFTER_FRAMES=\"" << frames
                << "\" is not a positive whole number; it is ignored\n";
        }
        // A value that is no positive number leaves the run attended and without a frame limit,
        // just as if the variable were unset, apart from the warning.
        unattended = count.has_value();
        exitAfterFrames = count.value_or(0);
    }
}
