/*
 * LoadWorldRecipe parses the file into one JSON document and takes its values through a
 * RecipeReader, whose typed reads check each value and remember the key asked for. The erosion
 * object gets a second reader with its own memory of keys, so each of the two must call
 * checkNoOtherKeys after its last read. A value's own range is checked as it is read, while checks
 * that compare several values wait until the design picture is loaded. Bad values leave through
 * fail as a WorldError.
 */
#include "terrain/WorldRecipe.h"

#include "image/RegularFile.h"

#include "terrain/SourcePicture.h"
#include "terrain/WorldError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

// The upper end is half of kLargestTileSide; CheckGeometry tightens it to half of the recipe's own
// tile side. The start value matches WorldRecipe::margin.
constexpr ControlRange kMarginRange{0.0f, 4096.0f, 32.0f};

// Reads the keys of one JSON object, each checked as it is taken; a key nobody takes is an error too.
class RecipeReader {
  public:
    RecipeReader(std::string file, const json& object, std::string prefix = "")
        : file_(std::move(file)), object_(object), prefix_(std::move(prefix)) {
        // For a nested object the message names the object itself, so the prefix "erosion." loses
        // its dot.
        if (!object_.is_object())
            fail(prefix_.empty() ? "the recipe" : prefix_.substr(0, prefix_.size() - 1),
                 "is not a JSON object");
    }

    [[noreturn]] void fail(const std::string& key, const std::string& reason) const {
        throw WorldError(file_ + ": " + key + ": " + reason);
    }
    std::string keyName(const std::string& key) const { return prefix_ + key; }

    const json* find(const std::string& key, bool required) {
        // Noted even when the key is absent or its value turns out bad: taken means known to the
        // recipe, not present in it. An optional key that is never looked up would be refused by
        // checkNoOtherKeys.
        taken_.insert(key);
        const auto it = object_.find(key);
        if (it == object_.end()) {
            if (required)
                fail(keyName(key), "is missing");
            return nullptr;
        }
        // Points into the document, so it is valid only as long as that is. A key set to null is
        // found here, and then fails the caller's type check instead of getting the fallback.
        return &*it;
    }

    std::string text(const std::string& key, bool required, std::string fallback = "") {
        const json* value = find(key, required);
        if (value == nullptr)
            return fallback;
        // The type test must come first: get on another type throws the JSON library's own
        // exception, not a WorldError naming the key.
        if (!value->is_string() || value->get<std::string>().empty())
            fail(keyName(key), "must be a non-empty text");
        return value->get<std::string>();
    }

    // Both bounds are allowed, and whole numbers such as 35 pass too. The fallback is returned
    // without a range check.
    double number(const std::string& key, bool required, double fallback, double low, double high) {
        const json* value = find(key, required);
        if (value == nullptr)
            return fallback;
        if (!value->is_number())
            fail(keyName(key), "must be a number");
        const double x = value->get<double>();
        if (!std::isfinite(x) || x < low || x > high) {
            std::ostringstream range;
            // A stream prints a bound such as 0.05 briefly, where std::to_string would pad it to
            // six decimals.
            range << "must lie from " << low << " to " << high;
            fail(keyName(key), range.str());
        }
        return x;
    }

    uint64_t whole(const std::string& key, bool required, uint64_t fallback, uint64_t low, uint64_t high) {
        const json* value = find(key, required);
        if (value == nullptr)
            return fallback;
        // The parser stores only whole numbers without a minus sign as unsigned, so -1, 4.0 and
        // "4" all fail the first test, before get could convert or throw.
        if (!value->is_number_unsigned() || value->get<uint64_t>() < low || value->get<uint64_t>() > high)
            fail(keyName(key),
                 "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return value->get<uint64_t>();
    }

    bool flag(const std::string& key, bool fallback) {
        const json* value = find(key, false);
        if (value == nullptr)
            return fallback;
        if (!value->is_boolean())
            fail(keyName(key), "must be true or false");
        return value->get<bool>();
    }

    // Every key of the object was taken by one of the reads above.
    void checkNoOtherKeys() const {
        for (const auto& item : object_.items())
            if (!taken_.contains(item.key()))
                fail(keyName(item.key()), "is not a key of a world recipe");
    }

  private:
    std::string file_;
    // A reference, so the document must outlive the reader.
    const json& object_;
    std::string prefix_;
    std::set<std::string> taken_;
};

// margin is written only when the recipe has an erosion object; without one the caller's default
// stays.
ErosionSettings ReadErosion(RecipeReader& outer, const std::string& file, uint32_t& margin) {
    ErosionSettings settings;
    const json* value = outer.find("erosion", false);
    if (value == nullptr)
        return settings;
    // The outer reader has taken only the key "erosion" and doesn't look inside it, so this reader
    // has to check the nested keys itself.
    RecipeReader reader(file, *value, "erosion.");
    settings.hydraulic = reader.flag("hydraulic", false);
    settings.thermal = reader.flag("thermal", false);
    settings.steps =
        static_cast<int>(reader.whole("steps", false, uint64_t(settings.steps),
                                      uint64_t(kErosionStepsRange.min), uint64_t(kErosionStepsRange.max)));
    settings.rain =
        static_cast<float>(reader.number("rain", false, settings.rain, kRainRange.min, kRainRange.max));
    settings.strength = static_cast<float>(
        reader.number("strength", false, settings.strength, kStrengthRange.min, kStrengthRange.max));
    settings.talusDegrees = static_cast<float>(
        reader.number("talus", false, settings.talusDegrees, kTalusRange.min, kTalusRange.max));
    margin = static_cast<uint32_t>(reader.whole("margin", false, uint32_t(kMarginRange.start),
                                                uint64_t(kMarginRange.min), uint64_t(kMarginRange.max)));
    reader.checkNoOtherKeys();
    return settings;
}

// A missing key means PNG alone, but an empty list is an error. Repeats are dropped and the order
// of first mention is kept: ["r16", "png", "r16"] gives r16, png.
std::vector<TileFormat> ReadFormats(RecipeReader& reader) {
    const json* value = reader.find("formats", false);
    if (value == nullptr)
        return {TileFormat::png};
    std::vector<TileFormat> formats;
    if (!value->is_array() || value->empty())
        reader.fail("formats", "must be a list of \"png\", \"r16\" and \"tiff\"");
    for (const json& item : *value) {
        const TileFormat all[] = {TileFormat::png, TileFormat::r16, TileFormat::tiff};
        bool known = false;
        for (const TileFormat format : all)
            if (item.is_string() && item.get<std::string>() == TileFormatExtension(format)) {
                if (std::find(formats.begin(), formats.end(), format) == formats.end())
                    formats.push_back(format);
                known = true;
            }
        if (!known)
            reader.fail("formats", item.dump() + " is not one of \"png\", \"r16\" and \"tiff\"");
    }
    return formats;
}

TileNaming ReadNaming(RecipeReader& reader) {
    const std::string naming = reader.text("naming", false, "x_y");
    if (naming == "x_y")
        return TileNaming::xy;
    if (naming == "row_column")
        return TileNaming::rowColumn;
    reader.fail("naming", "\"" + naming + "\" is not \"x_y\" or \"row_column\"");
}

// The name is a file-name prefix: letters, digits, '-' and '_'.
void CheckName(RecipeReader& reader, const std::string& name) {
    // The cast is needed because isalnum is undefined for negative char values. With '/' and '.'
    // refused, the name can't lead a joined path into another folder.
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            reader.fail("name", "may hold only letters, digits, '-' and '_'");
}

void CheckGeometry(RecipeReader& reader, const WorldRecipe& recipe) {
    // A design of 64 samples with 4 steps makes 1024, which 4 tiles of 256 cover. The read limits
    // keep the tiles' product at or below 1024 x 8192 = 8388608, so an equal count also keeps
    // worldSide within 32 bits.
    const uint64_t samples = uint64_t{recipe.design.size} << recipe.noise.steps;
    if (uint64_t{recipe.tilesPerSide} * recipe.tileSide != samples)
        reader.fail("tilesPerSide", std::to_string(recipe.tilesPerSide) + " tiles of " +
                                        std::to_string(recipe.tileSide) + " cover " +
                                        std::to_string(uint64_t{recipe.tilesPerSide} * recipe.tileSide) +
                                        " cells, but the design's " + std::to_string(recipe.design.size) +
                                        " samples subdivided " + std::to_string(recipe.noise.steps) +
                                        " times make " + std::to_string(samples));
    // The margin matters only when tiles erode, so a large one is accepted with erosion off. Tiles
    // of 256 allow up to 128.
    if (recipe.erosion.enabled() && recipe.margin > recipe.tileSide / 2)
        reader.fail("erosion.margin",
                    "must be at most half the tile side (" + std::to_string(recipe.tileSide / 2) + ")");
}

// Far more than any world recipe holds.
constexpr size_t kLargestWorldRecipe = size_t{1} << 20;

json ParseFile(const std::string& path) {
    const RegularFileRead file = ReadRegularFile(path, kLargestWorldRecipe);
    if (!file.bytes)
        throw WorldError(path + ": can't be read (" + file.cause + ")");
    if (file.longerThanLimit)
        throw WorldError(path + ": is longer than any world recipe");
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // is then reported with the path.
    json parsed = json::parse(file.bytes->begin(), file.bytes->end(), nullptr, false);
    if (parsed.is_discarded())
        throw WorldError(path + ": is not valid JSON");
    return parsed;
}

} // namespace

// Serves both as the file extension and as the spelling ReadFormats accepts in a recipe.
const char* TileFormatExtension(TileFormat format) {
    switch (format) {
    case TileFormat::png:
        return "png";
    case TileFormat::r16:
        return "r16";
    case TileFormat::tiff:
        return "tiff";
    }
    return "";
}

WorldRecipe LoadWorldRecipe(const std::string& path) {
    const json document = ParseFile(path);
    // The reader keeps a reference to document, which therefore has to stay a named local until
    // the last read.
    RecipeReader reader(path, document);
    WorldRecipe recipe;
    recipe.recipePath = path;
    recipe.name = reader.text("name", true);
    CheckName(reader, recipe.name);
    const std::string design = reader.text("design", true);
    // "worlds/hills.json" with design "design.png" gives "worlds/design.png"; an absolute design
    // path replaces the folder altogether.
    recipe.designPath = (std::filesystem::path(path).parent_path() / design).string();
    // For required keys the fallback 0 is never used. The limit of 16 fits the narrow type.
    recipe.noise.steps = static_cast<uint8_t>(reader.whole("steps", true, 0, 0, 16));
    recipe.noise.seed = reader.whole("seed", false, 0, 0, std::numeric_limits<uint64_t>::max());
    recipe.noise.roughness.h = static_cast<float>(
        reader.number("h", false, kRoughnessRange.start, kRoughnessRange.min, kRoughnessRange.max));
    recipe.noise.roughness.f = static_cast<float>(
        reader.number("f", false, kAmplitudeRange.start, kAmplitudeRange.min, kAmplitudeRange.max));
    recipe.noise.roughness.noisePerLevel = reader.flag("noisePerLevel", false);
    recipe.tilesPerSide = static_cast<uint32_t>(reader.whole("tilesPerSide", true, 0, 1, 1024));
    recipe.tileSide =
        static_cast<uint32_t>(reader.whole("tileSide", true, 0, kSmallestTileSide, kLargestTileSide));
    recipe.erosion = ReadErosion(reader, path, recipe.margin);
    recipe.formats = ReadFormats(reader);
    recipe.naming = ReadNaming(reader);
    // Comes after the last read, or valid keys would be refused, and before the picture is loaded,
    // so a misspelt key is reported without decoding an image.
    reader.checkNoOtherKeys();
    SourcePictureLoad load = LoadSourcePicture(recipe.designPath);
    if (!load.picture)
        reader.fail("design", recipe.designPath + ": " + load.error);
    recipe.design = {std::move(load.picture->samples), load.picture->size};
    // Needs the picture's size, so it can't run with the earlier checks.
    CheckGeometry(reader, recipe);
    return recipe;
}
