/*
 * Translates terrain recipes to and from JSON through one table of keys, each with a dotted path,
 * a description, a getter and a setter. Writing walks the table and places each value a getter
 * returns at its path; reading walks the JSON instead and looks each path up in the table, so
 * unknown names are refused. A file goes through a bounded read, the parse, the version test, each
 * key's own test and last the tests that involve several keys. The first problem ends the reading
 * with a message naming its source, and no recipe is returned.
 */
#include "terrain/RecipeFile.h"

#include "image/RegularFile.h"
#include "terrain/AtomicFile.h"
#include "terrain/EnginePreset.h"
#include "terrain/HeightMapResampling.h"
#include "terrain/Subdivision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <utility>

using nlohmann::json;

namespace {

// Larger files are refused before they are parsed: a recipe is a few hundred bytes.
constexpr size_t kLargestRecipeFile = 1 << 20;

// As many digits as a float holds, so a range of 0 to 0.6 reads so.
std::string Decimal(double value) {
    // The float 0.6 widened to double is about 0.60000002; seven significant digits round it back
    // to 0.6.
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

// One key of the file: its dotted path, what it takes, how it is read from and written into a recipe.
struct RecipeKey {
    std::string path;
    std::string takes; // "a whole number from 0 to 13"
    // Nothing when the recipe leaves the key out (a picture file's keys for a built-in picture).
    std::function<std::optional<json>(const TerrainRecipe&)> get;
    // Empty, or why the value is refused.
    std::function<std::string(TerrainRecipe&, const json&)> set;
};

// access is a generic lambda returning a reference to the field, so the same one serves the getter
// with a const recipe and the setter with a mutable one. The other templates below rely on this
// too.
template <class Access> RecipeKey Flag(std::string path, Access access) {
    return {std::move(path), "true or false",
            [access](const TerrainRecipe& recipe) { return json(access(recipe)); },
            [access](TerrainRecipe& recipe, const json& value) -> std::string {
                if (!value.is_boolean()) {
                    return "must be true or false";
                }
                access(recipe) = value.get<bool>();
                return {};
            }};
}

// A number from min to max, given to take; empty, or why the value is refused.
std::string TakeNumber(const json& value, float min, float max, const std::function<void(float)>& take) {
    const std::string range = Decimal(min) + " to " + Decimal(max);
    if (!value.is_number()) {
        return "must be a number from " + range;
    }
    // Narrowed before the test so that both sides are floats. Against a lower bound of 0.6f, which
    // is about 0.60000002 as a double, a file's 0.6 would otherwise count as too small.
    const float number = static_cast<float>(value.get<double>());
    // Written as a negation so that a NaN, for which both comparisons are false, would be refused
    // as well.
    if (!(number >= min && number <= max)) {
        return Decimal(value.get<double>()) + " is outside the range " + range;
    }
    take(number);
    return {};
}

// The getter widens the float to double, which is exact, so a written value narrows back to the
// same float when it is read.
template <class Access> RecipeKey Number(std::string path, float min, float max, Access access) {
    return {std::move(path), "a number from " + Decimal(min) + " to " + Decimal(max),
            [access](const TerrainRecipe& recipe) { return json(static_cast<double>(access(recipe))); },
            [access, min, max](TerrainRecipe& recipe, const json& value) {
                return TakeNumber(value, min, max, [&](float number) { access(recipe) = number; });
            }};
}

// A number the recipe may leave out: nothing is written when it has none.
template <class Access> RecipeKey OptionalNumber(std::string path, float min, float max, Access access) {
    return {std::move(path), "a number from " + Decimal(min) + " to " + Decimal(max),
            [access](const TerrainRecipe& recipe) -> std::optional<json> {
                const std::optional<float>& number = access(recipe);
                return number ? std::optional<json>(static_cast<double>(*number)) : std::nullopt;
            },
            [access, min, max](TerrainRecipe& recipe, const json& value) {
                // Assigning through the optional gives it a value. A file can't clear it again:
                // null is refused as not being a number, and leaving the key out keeps what the
                // recipe already has.
                return TakeNumber(value, min, max, [&](float number) { access(recipe) = number; });
            }};
}

// Whole numbers from min to max, written by write and taken by take.
RecipeKey Whole(std::string path, int64_t min, int64_t max,
                std::function<std::optional<json>(const TerrainRecipe&)> get,
                std::function<void(TerrainRecipe&, int64_t)> take) {
    const std::string range = std::to_string(min) + " to " + std::to_string(max);
    return {
        std::move(path), "a whole number from " + range, std::move(get),
        [take = std::move(take), min, max, range](TerrainRecipe& recipe, const json& value) -> std::string {
            // The test goes by how the number is written: 4 passes, while 4.0 is parsed as a
            // floating-point number and refused.
            if (!value.is_number_integer()) {
                return "must be a whole number from " + range;
            }
            // JSON integers above INT64_MAX are held as unsigned, and 2^63 would turn into -2^63
            // in the conversion. They are pinned to INT64_MAX instead, so a refusal quotes the
            // pinned number, not the one in the file.
            const int64_t number = value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX
                                       ? INT64_MAX
                                       : value.get<int64_t>();
            if (number < min || number > max) {
                return std::to_string(number) + " is outside the range " + range;
            }
            take(recipe, number);
            return {};
        }};
}

// An empty string stands for absence: it is left out when writing and refused when reading, so a
// key that is present has some text.
template <class Access> RecipeKey Text(std::string path, std::string takes, Access access) {
    return {std::move(path), takes,
            [access](const TerrainRecipe& recipe) -> std::optional<json> {
                const std::string& text = access(recipe);
                return text.empty() ? std::nullopt : std::optional<json>(text);
            },
            [access, takes](TerrainRecipe& recipe, const json& value) -> std::string {
                if (!value.is_string() || value.get<std::string>().empty()) {
                    return "must be " + takes;
                }
                access(recipe) = value.get<std::string>();
                return {};
            }};
}

// What the splat getters compare against when deciding whether a key needs writing.
const SplatRules kDefaultSplatRules;

// A layer's range as [min, max] within its quantity's scale, written where it differs from the default.
RecipeKey SplatRange(SplatLayer layer, LayerQuantity quantity) {
    const LayerRange& scale = ScaleOf(quantity);
    const std::string takes = "[lowest, highest], two numbers from " + Decimal(scale.min) + " to " +
                              Decimal(scale.max) + ", the first at most the second";
    return {
        "export.splat." + std::string(NameOf(layer)) + "." + std::string(NameOf(quantity)), takes,
        [layer, quantity](const TerrainRecipe& r) -> std::optional<json> {
            const LayerRange& range = RangeOf(RuleOf(r.exports.splat, layer), quantity);
            // Both ends are written even if just one differs, since the setter takes nothing but a
            // whole pair.
            if (range == RangeOf(RuleOf(kDefaultSplatRules, layer), quantity)) {
                return std::nullopt;
            }
            return json::array({static_cast<double>(range.min), static_cast<double>(range.max)});
        },
        [layer, quantity, takes, scale](TerrainRecipe& r, const json& value) -> std::string {
            // The order matters: value[0] and value[1] are touched only once the value is known to
            // be an array of two.
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
                return "must be " + takes;
            }
            LayerRange range{};
            // Both calls run while the list is built, lowest first, so if both numbers are bad the
            // message is about the lowest. They fill the local range, not the recipe.
            for (std::string refused :
                 {TakeNumber(value[0], scale.min, scale.max, [&](float v) { range.min = v; }),
                  TakeNumber(value[1], scale.min, scale.max, [&](float v) { range.max = v; })}) {
                if (!refused.empty()) {
                    return refused;
                }
            }
            // Equal ends are allowed and make a range of a single value.
            if (range.min > range.max) {
                return "the lowest, " + Decimal(range.min) + ", is above the highest, " + Decimal(range.max);
            }
            // Stored only after every test has passed, so a refused pair leaves the recipe's rule
            // as it was.
            RangeOf(RuleOf(r.exports.splat, layer), quantity) = range;
            return {};
        }};
}

RecipeKey SplatSoftness(SplatLayer layer) {
    return {"export.splat." + std::string(NameOf(layer)) + ".softness",
            "a number from " + Decimal(kSoftnessRange.min) + " to " + Decimal(kSoftnessRange.max),
            [layer](const TerrainRecipe& r) -> std::optional<json> {
                // As with the ranges, a softness equal to the default is left out of the file.
                const float softness = RuleOf(r.exports.splat, layer).softness;
                return softness != RuleOf(kDefaultSplatRules, layer).softness
                           ? std::optional<json>(static_cast<double>(softness))
                           : std::nullopt;
            },
            [layer](TerrainRecipe& r, const json& value) {
                return TakeNumber(value, kSoftnessRange.min, kSoftnessRange.max, [&](float softness) {
                    RuleOf(r.exports.splat, layer).softness = softness;
                });
            }};
}

// The keys given, then those of the splat rules, one per layer and quantity.
std::vector<RecipeKey> WithSplatKeys(std::vector<RecipeKey> keys) {
    for (SplatLayer layer : kRuledLayers) {
        for (LayerQuantity quantity : kLayerQuantities) {
            keys.push_back(SplatRange(layer, quantity));
        }
        keys.push_back(SplatSoftness(layer));
    }
    return keys;
}

// The cast drops the fraction of the logarithm, so a largest side of 8192 or of 8193 would both
// give 13 steps.
int MostSteps() {
    return static_cast<int>(std::log2(static_cast<double>(kMaxLargeHeightMapSize)));
}

// Every key a recipe file may hold, besides "version".
const std::vector<RecipeKey>& Keys() {
    // Built on the first call and unchanged afterwards, so pointers into it stay valid while the
    // program runs. No path here may also be the leading section of another: readValue looks for a
    // key before it looks for a section, so the longer path could not be reached through nested
    // objects. A new setting needs just an entry here to be both read and written.
    static const std::vector<RecipeKey> keys = WithSplatKeys({
        Text(
            "picture.builtIn", "a built-in picture's title",
            [](auto& r) -> auto& { return r.picture.builtIn; }),
        Text(
            "picture.file", "a picture file's path", [](auto& r) -> auto& { return r.picture.path; }),
        Text(
            "picture.sha256", "the SHA-256 of the file's bytes in 64 hex digits",
            [](auto& r) -> auto& { return r.picture.sha256; }),
        Whole(
            "subdivisionSteps", 0, MostSteps(),
            [](const TerrainRecipe& r) { return json(r.subdivisionSteps); },
            [](TerrainRecipe& r, int64_t steps) { r.subdivisionSteps = static_cast<uint8_t>(steps); }),
        Flag(
            "largeMaps", [](auto& r) -> auto& { return r.largeMaps; }),
        Whole(
            "seed", TerrainSeed::kSmallest, TerrainSeed::kLargest,
            [](const TerrainRecipe& r) -> std::optional<json> {
                // A seed of 0 counts as none and is left out.
                return r.seed.current() != 0 ? std::optional<json>(r.seed.current()) : std::nullopt;
            },
            [](TerrainRecipe& r, int64_t seed) {
                // The seed and its kept flag are restored together, so this key passes back the
                // present flag and keepSeed passes back the present seed. Either may then be read
                // first.
                r.seed.restore(static_cast<int32_t>(seed), r.seed.kept());
            }),
        {"keepSeed", "true or false", [](const TerrainRecipe& r) { return json(r.seed.kept()); },
         [](TerrainRecipe& r, const json& value) -> std::string {
             if (!value.is_boolean()) {
                 return "must be true or false";
             }
             r.seed.restore(r.seed.current(), value.get<bool>());
             return {};
         }},
        Number(
            "roughness.h", kRoughnessRange.min, kRoughnessRange.max,
            [](auto& r) -> auto& { return r.roughness.h; }),
        Number(
            "roughness.f", kAmplitudeRange.min, kAmplitudeRange.max,
            [](auto& r) -> auto& { return r.roughness.f; }),
        Flag(
            "roughness.noisePerLevel", [](auto& r) -> auto& { return r.roughness.noisePerLevel; }),
        Flag(
            "erosion.hydraulic", [](auto& r) -> auto& { return r.erosion.hydraulic; }),
        Flag(
            "erosion.thermal", [](auto& r) -> auto& { return r.erosion.thermal; }),
        Flag(
            "erosion.drainage", [](auto& r) -> auto& { return r.erosion.drainage; }),
        Whole(
            "erosion.steps", static_cast<int64_t>(kErosionStepsRange.min),
            static_cast<int64_t>(kErosionStepsRange.max),
            [](const TerrainRecipe& r) { return json(r.erosion.steps); },
            [](TerrainRecipe& r, int64_t steps) { r.erosion.steps = static_cast<int>(steps); }),
        Number(
            "erosion.rain", kRainRange.min, kRainRange.max, [](auto& r) -> auto& { return r.erosion.rain; }),
        Number(
            "erosion.strength", kStrengthRange.min, kStrengthRange.max,
            [](auto& r) -> auto& { return r.erosion.strength; }),
        Number(
            "erosion.talusDegrees", kTalusRange.min, kTalusRange.max,
            [](auto& r) -> auto& { return r.erosion.talusDegrees; }),
        Number(
            "erosion.uplift", kUpliftRange.min, kUpliftRange.max,
            [](auto& r) -> auto& { return r.erosion.uplift; }),
        Number(
            "erosion.areaExponent", kAreaExponentRange.min, kAreaExponentRange.max,
            [](auto& r) -> auto& { return r.erosion.areaExponent; }),
        Flag(
            "erosion.openEdges", [](auto& r) -> auto& { return r.erosion.openEdges; }),
        OptionalNumber(
            "erosion.seaLevel", kWaterHeightRange.min, kWaterHeightRange.max,
            [](auto& r) -> auto& { return r.erosionSea; }),
        Number(
            "mesh.heightScale", kHeightScaleRange.min, kHeightScaleRange.max,
            [](auto& r) -> auto& { return r.mesh.heightScale; }),
        Number(
            "mesh.waterHeight", kWaterHeightRange.min, kWaterHeightRange.max,
            [](auto& r) -> auto& { return r.mesh.waterHeight; }),
        Flag(
            "mesh.filterBilinearily", [](auto& r) -> auto& { return r.mesh.filterBilinearily; }),
        Whole(
            "export.side", kSmallestExportSide, kLargestExportSide,
            [](const TerrainRecipe& r) {
                // A side of 0 means that none was chosen. ParseRecipe skips the preset's test of
                // the side for the same value.
                return r.exports.side != 0 ? std::optional<json>(r.exports.side) : std::nullopt;
            },
            [](TerrainRecipe& r, int64_t side) { r.exports.side = static_cast<uint16_t>(side); }),
        Text(
            "export.preset", "a game engine's name (" + EnginePresetNames() + ")",
            [](auto& r) -> auto& { return r.exports.preset; }),
        // The mesh's simplification, left out where it is the whole grid's.
        {"export.meshError", "a number from 0 to " + Decimal(kLargestSimplifyError),
         [](const TerrainRecipe& r) -> std::optional<json> {
             const float error = r.exports.mesh.largestError;
             // Zero is left out when writing yet accepted when reading, here and for the triangle
             // budget below.
             return error > 0.0f ? std::optional<json>(static_cast<double>(error)) : std::nullopt;
         },
         [](TerrainRecipe& r, const json& value) {
             return TakeNumber(value, 0.0f, kLargestSimplifyError,
                               [&](float error) { r.exports.mesh.largestError = error; });
         }},
        Whole(
            "export.triangleBudget", 0, static_cast<int64_t>(kLargestTriangleBudget),
            [](const TerrainRecipe& r) {
                const uint64_t budget = r.exports.mesh.triangleBudget;
                return budget != 0 ? std::optional<json>(budget) : std::nullopt;
            },
            [](TerrainRecipe& r, int64_t budget) {
                r.exports.mesh.triangleBudget = static_cast<uint64_t>(budget);
            }),
        Whole(
            "export.meshTiles", 1, kLargestTileCount,
            [](const TerrainRecipe& r) {
                const uint32_t tiles = r.exports.mesh.tiles;
                // A single tile is the undivided mesh and goes unwritten, though a file may still
                // say 1.
                return tiles != 1 ? std::optional<json>(tiles) : std::nullopt;
            },
            [](TerrainRecipe& r, int64_t tiles) { r.exports.mesh.tiles = static_cast<uint32_t>(tiles); }),
        // The normal map's depth and green direction, left out at 8 bits and OpenGL's.
        {"export.normalMapBits", "8 or 16",
         [](const TerrainRecipe& r) -> std::optional<json> {
             const int bits = r.exports.normalMap.bits;
             return bits != NormalMapFormat{}.bits ? std::optional<json>(bits) : std::nullopt;
         },
         [](TerrainRecipe& r, const json& value) -> std::string {
             // JSON numbers compare by value, so 8.0 passes here, unlike in the whole-number keys,
             // and get then yields 8. The string "8" is refused.
             if (value != 8 && value != 16) {
                 return "must be 8 or 16";
             }
             r.exports.normalMap.bits = value.get<int>();
             return {};
         }},
        {"export.normalMapConvention", "opengl or directx",
         [](const TerrainRecipe& r) -> std::optional<json> {
             // Only DirectX is ever written; "opengl" is still accepted so that a file can state
             // it outright.
             return r.exports.normalMap.convention == NormalConvention::DirectX
                        ? std::optional<json>("directx")
                        : std::nullopt;
         },
         [](TerrainRecipe& r, const json& value) -> std::string {
             if (value != "opengl" && value != "directx") {
                 return "must be opengl or directx";
             }
             r.exports.normalMap.convention =
                 value == "directx" ? NormalConvention::DirectX : NormalConvention::OpenGL;
             return {};
         }},
    });
    return keys;
}

// Null when no key has exactly this path, which includes the path of a section such as "erosion".
const RecipeKey* KeyAt(const std::string& path) {
    const std::vector<RecipeKey>& keys = Keys();
    const auto key =
        std::find_if(keys.begin(), keys.end(), [&](const RecipeKey& k) { return k.path == path; });
    return key != keys.end() ? &*key : nullptr;
}

// The dot added to the path makes the match end at a whole name: "mesh" is a section because of
// "mesh.heightScale", but "export.mesh" is not one merely because "export.meshError" starts with
// the same letters.
bool IsSection(const std::string& path) {
    const std::vector<RecipeKey>& keys = Keys();
    return std::any_of(keys.begin(), keys.end(),
                       [&](const RecipeKey& k) { return k.path.rfind(path + ".", 0) == 0; });
}

// "roughness.h" becomes "/roughness/h". Assigning through such a pointer creates the objects on
// the way, so RecipeJson need not make the sections first.
json::json_pointer PointerTo(const std::string& path) {
    std::string pointer = "/" + path;
    std::replace(pointer.begin(), pointer.end(), '.', '/');
    return json::json_pointer(pointer);
}

// Reads the recipe object into recipe; the first refusal as "KEY: reason".
class RecipeReader {
  public:
    RecipeReader(TerrainRecipe& recipe) : recipe_(recipe) {}

    // Handles one object and meets nested ones through readValue, which calls back with the longer
    // prefix. For {"erosion": {"rain": 1}}, "erosion" is no key but a section, and the second
    // round finds the key "erosion.rain". Values set before a refusal stay in the recipe, so the
    // caller must drop it when the result is not empty.
    std::string read(const json& object, const std::string& prefix) {
        for (const auto& [name, value] : object.items()) {
            const std::string path = prefix.empty() ? name : prefix + "." + name;
            // Skipped at the top level only, where VersionProblem has already tested it. Inside a
            // section, "version" is an unknown key like any other.
            std::string refused =
                prefix.empty() && name == "version" ? std::string() : readValue(path, value);
            if (!refused.empty()) {
                return refused;
            }
        }
        return {};
    }

  private:
    // Tries the path as a key, then as a section, and refuses the rest, so a misspelt name is
    // reported instead of quietly leaving a default in place.
    std::string readValue(const std::string& path, const json& value) {
        if (const RecipeKey* key = KeyAt(path)) {
            const std::string refused = key->set(recipe_, value);
            return refused.empty() ? refused : path + ": " + refused;
        }
        if (IsSection(path)) {
            // What the nested read returns already starts with its full path, so nothing is put in
            // front of it here.
            return value.is_object() ? read(value, path) : path + ": must be an object";
        }
        return path + ": unknown key";
    }

    // Held by reference: the caller's recipe must outlive the reader and is changed as the keys
    // are read.
    TerrainRecipe& recipe_;
};

// Lower case only: a digest written with A to F is refused.
bool IsDigest(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The tests across keys; "KEY: reason" or empty.
std::string PictureProblem(const RecipePicture& picture, std::span<const std::string> builtInPictures) {
    // The two sides are equal when both names are empty or both are given; each case is refused,
    // so exactly one of them is set from here on.
    if (picture.builtIn.empty() == picture.path.empty()) {
        return "picture: must name either a built-in picture (builtIn) or a file (file and sha256)";
    }
    if (!picture.builtIn.empty()) {
        if (!picture.sha256.empty()) {
            return "picture.sha256: belongs to a file, not a built-in picture";
        }
        if (std::find(builtInPictures.begin(), builtInPictures.end(), picture.builtIn) ==
            builtInPictures.end()) {
            return "picture.builtIn: there is no built-in picture named " + picture.builtIn;
        }
        return {};
    }
    // Only the digest's form is tested. The file itself isn't opened here, so a missing or changed
    // picture does not show at this point.
    return IsDigest(picture.sha256)
               ? std::string()
               : "picture.sha256: must be the SHA-256 of the file's bytes in 64 hex digits";
}

// Run before the keys are read, so a file of a later version is refused for its version and not
// for the first key this program doesn't know.
std::string VersionProblem(const json& recipe) {
    if (!recipe.contains("version")) {
        return "version: missing (a recipe file says which version of the format it is)";
    }
    const json& version = recipe["version"];
    if (!version.is_number_integer()) {
        return "version: must be a whole number";
    }
    // An unsigned number too large for int64_t converts to a negative one and fails the lower
    // bound. The message uses dump, so it still shows the number the file holds.
    if (version.get<int64_t>() < 1 || version.get<int64_t>() > kRecipeVersion) {
        return "version: " + version.dump() + " is not a version this Hillscape reads (1 to " +
               std::to_string(kRecipeVersion) + ")";
    }
    return {};
}

} // namespace

// Keys whose getter returns nothing are skipped, and a section whose keys are all skipped does not
// appear. The JSON library sorts an object's names, so the order of the table does not show in the
// output.
nlohmann::json RecipeJson(const TerrainRecipe& recipe) {
    json object = {{"version", kRecipeVersion}};
    for (const RecipeKey& key : Keys()) {
        if (std::optional<json> value = key.get(recipe)) {
            object[PointerTo(key.path)] = std::move(*value);
        }
    }
    return object;
}

// The name serves only to open the messages, and folder is where a relative picture path starts.
// On success the error is empty; on refusal the recipe is.
RecipeRead ParseRecipe(std::string_view text, const std::string& name,
                       std::span<const std::string> builtInPictures, const std::string& folder) {
    const auto refused = [&name](const std::string& reason) {
        return RecipeRead{std::nullopt, name + ": " + reason};
    };
    json document;
    try {
        // Bad syntax throws parse_error, which knows the byte it stopped at. A number such as
        // 1e999 throws another of the library's exceptions, without a position, so the two are
        // caught apart, the more specific one first.
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        return refused("not JSON (at byte " + std::to_string(error.byte) + ")");
    } catch (const json::exception&) {
        return refused("not JSON this program can read (a number too large for a double)");
    }
    // A file beside an export holds the recipe as one of its sections.
    const json& object = document.is_object() && !document.contains("version") && document.contains("recipe")
                             ? document["recipe"]
                             : document;
    // Tested before the version, because contains is false for anything but an object: an array
    // would otherwise be reported as lacking a version.
    if (!object.is_object()) {
        return refused("not a recipe (a JSON object)");
    }
    if (std::string problem = VersionProblem(object); !problem.empty()) {
        return refused(problem);
    }
    // Starts from the defaults, which stand for each key the file leaves out.
    TerrainRecipe recipe;
    if (std::string problem = RecipeReader(recipe).read(object, ""); !problem.empty()) {
        return refused(problem);
    }
    if (std::string problem = PictureProblem(recipe.picture, builtInPictures); !problem.empty()) {
        return refused(problem);
    }
    // These tests wait until the whole object is read, since the preset and the side may come in
    // either order and each key's setter sees just its own value.
    if (!recipe.exports.preset.empty()) {
        const EnginePreset* preset = EnginePresetNamed(recipe.exports.preset);
        if (preset == nullptr) {
            return refused("export.preset: there is no preset named " + recipe.exports.preset + " (" +
                           EnginePresetNames() + ")");
        }
        if (recipe.exports.side != 0 && !PresetAllowsSide(*preset, recipe.exports.side)) {
            return refused("export.side: " + std::to_string(recipe.exports.side) + " is not a side the " +
                           std::string(preset->title) + " preset takes");
        }
    }
    // A relative path is meant from the recipe's folder, not the working directory:
    // "../pictures/a.png" in a recipe in /work/recipes becomes /work/pictures/a.png. With an empty
    // folder it stays relative.
    if (!recipe.picture.path.empty() && std::filesystem::path(recipe.picture.path).is_relative()) {
        recipe.picture.path =
            (std::filesystem::path(folder) / recipe.picture.path).lexically_normal().string();
    }
    return RecipeRead{std::move(recipe), {}};
}

// Turns a short rule into the same key and JSON value a file would hold. "rock.height=0.2:0.5"
// looks up "export.splat.rock.height" and gives its setter [0.2,0.5].
std::string SetSplatRule(TerrainRecipe& recipe, std::string_view rule) {
    const size_t equals = rule.find('=');
    const std::string name(rule.substr(0, equals));
    // Without an equals sign, name is the whole rule, so the lookup is skipped and the message on
    // the form of a rule is returned.
    const RecipeKey* key = equals == std::string_view::npos ? nullptr : KeyAt("export.splat." + name);
    if (key == nullptr) {
        return std::string(rule) +
               ": must be LAYER.QUANTITY=LOWEST:HIGHEST or LAYER.softness=S, LAYER one of rock, snow and "
               "sediment, QUANTITY one of height, slope, flow and deposition";
    }
    // The numbers as JSON would give them, so the key's own tests and messages apply.
    std::string value(rule.substr(equals + 1));
    std::replace(value.begin(), value.end(), ':', ',');
    // A softness is one number and is parsed bare, while a range needs the brackets of an array.
    // The last argument turns exceptions off: bad text gives a discarded value, tested next. A
    // range with one number, as in "rock.height=0.2", parses well and is refused by the setter for
    // its size.
    const json parsed = json::parse(name.ends_with(".softness") ? value : "[" + value + "]", nullptr, false);
    if (parsed.is_discarded()) {
        return name + ": must be " + key->takes;
    }
    // The splat setters store nothing until their tests pass, so a refused rule leaves the recipe
    // unchanged.
    const std::string refused = key->set(recipe, parsed);
    return refused.empty() ? refused : name + ": " + refused;
}

RecipeRead ReadRecipeFile(const std::string& path, std::span<const std::string> builtInPictures) {
    // The limit is given to the read itself, and a longer file is refused below before its text
    // reaches the parser.
    const RegularFileRead file = ReadRegularFile(path, kLargestRecipeFile);
    if (!file.bytes) {
        return {std::nullopt, path + ": can't be read: " + file.cause};
    }
    if (file.longerThanLimit) {
        return {std::nullopt, path + ": too large for a recipe (over 1 MB)"};
    }
    // A view into the bytes that file owns, with no copy made; file lives until the parse has
    // returned.
    const std::string_view text(reinterpret_cast<const char*>(file.bytes->data()), file.bytes->size());
    // The recipe's own folder is the base for a relative picture path. A bare file name has no
    // parent folder, so the picture path then stays relative to the working directory.
    return ParseRecipe(text, path, builtInPictures, std::filesystem::path(path).parent_path().string());
}

void WriteRecipeFile(const std::string& path, const TerrainRecipe& recipe) {
    // A path that is not UTF-8 (a file name in another encoding) is written with U+FFFD in place.
    const std::string text = RecipeJson(recipe).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // The text is complete before the file object exists, so a failure while forming the JSON
    // happens before any of this. commit comes last, once the whole text has been handed over.
    AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}
