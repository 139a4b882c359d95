/*
 * Builds small worlds of terrain tiles in temporary folders and checks their files, the jobs'
 * results and the errors raised. A world passes through the tile jobs, the blend jobs when it
 * erodes, the export jobs and last finish, which writes the manifest. The jobs hand their results
 * on as files, so a test can remove or damage one between two steps and see which job notices.
 * Worlds without erosion are compared with the same terrain built in one piece. The last tests
 * cover the overview map and the refusal of bad recipes.
 */
#include "terrain/WorldBuild.h"
#include "support/BadFiles.h"
#include "support/TemporaryFolder.h"
#include "terrain/ExportSidecar.h"
#include "terrain/VerifiedSamples.h"
#include "terrain/WorldError.h"
#include "terrain/WorldOverview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // any later read of the file.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 16 x 16 design; tiles of 256 then need 2^steps = tiles * 16.
json Recipe(uint32_t tiles, uint8_t steps, bool erode) {
    // For example, 4 tiles a side take 6 steps (16 * 64 = 1024 = 4 * 256), and 2 tiles take 5 (16
    // * 32 = 512).
    json recipe{{"name", "test"},
                {"design", "design.pgm"},
                {"steps", steps},
                {"seed", 99},
                {"h", 0.8},
                {"f", 0.6},
                {"tilesPerSide", tiles},
                {"tileSide", 256},
                {"formats", {"png", "r16", "tiff"}}};
    // Left out altogether for a world without erosion, where buildAll then has no blend jobs to
    // run.
    if (erode)
        recipe["erosion"] = {{"hydraulic", true}, {"thermal", true}, {"steps", 24}, {"margin", 16}};
    return recipe;
}

// A folder holding a design and a recipe, with the recipe already loaded. Layouts and builds in
// the tests work on this folder's path, so the object is kept for the whole of each test.
class WorldFolder {
  public:
    explicit WorldFolder(const json& text) {
        // One level for each of the 16 x 16 design samples: 0, 919, 838, 757 and so on. No two are
        // equal, as 7919 shares no factor with 1000, and none exceeds the 999 passed to Pgm.
        std::vector<uint16_t> levels(256);
        for (size_t i = 0; i < levels.size(); i++)
            levels[i] = uint16_t((i * 7919) % 1000);
        const Bytes design = Pgm(16, 999, levels);
        // The design goes first, since loading a recipe whose design is missing is refused.
        WriteFile(folder.file("design.pgm"), std::string(design.begin(), design.end()));
        WriteFile(folder.file("world.json"), text.dump());
        recipe = LoadWorldRecipe(folder.file("world.json"));
    }
    // The tile and blend jobs of every tile, then (with exports) the export jobs.
    void buildAll(const WorldBuild& build, const WorldLayout& layout, bool exports = true) const {
        for (uint32_t i = 0; i < recipe.tileCount(); i++)
            build.tile(layout.position(i));
        // Blending waits until each tile has been made. Without erosion the condition fails at
        // once and the loop does nothing.
        for (uint32_t i = 0; i < recipe.tileCount() && layout.erodes(); i++)
            build.blend(layout.position(i));
        if (exports)
            exportAll(build, layout);
    }
    void exportAll(const WorldBuild& build, const WorldLayout& layout) const {
        for (uint32_t i = 0; i < recipe.tileCount(); i++)
            build.exportTile(layout.position(i));
    }
    TemporaryFolder folder;
    WorldRecipe recipe;
};

std::vector<float> TileSamples(const WorldLayout& layout, TilePosition tile) {
    // value() throws when no block was read, so a test stops there instead of comparing nothing.
    return ReadSampleBlock(layout.samplesPath(tile)).value().samples;
}

// The tiles of a world without erosion are the world built in one piece, cut up.
TEST(WorldBuild, TilesWithoutErosionAreTheWholeWorldCutUp) {
    const WorldFolder world(Recipe(4, 6, false));
    const WorldLayout layout(world.recipe, world.folder.path().string());
    const WorldBuild build(layout, 1);
    world.buildAll(build, layout);
    const uint32_t side = world.recipe.worldSide();
    const std::vector<float> whole =
        BuildWorldRegion(world.recipe.design, world.recipe.noise, {{0, side}, {0, side}});
    for (uint32_t i = 0; i < world.recipe.tileCount(); i++) {
        const TilePosition tile = layout.position(i);
        const std::vector<float> samples = TileSamples(layout, tile);
        // A tile of 256 cells holds 257 x 257 samples, because neighbours share the samples on
        // their common edge. Row r of the tile is therefore compared with 257 samples of the
        // whole, starting at the region's first column in row region.rows.begin + r. The bytes are
        // compared, so the samples must agree to the bit.
        const SampleRegion region = layout.tileRegion(tile);
        for (uint32_t r = 0; r < 257; r++)
            ASSERT_EQ(std::memcmp(&samples[r * 257],
                                  &whole[size_t(region.rows.begin + r) * side + region.columns.begin],
                                  257 * sizeof(float)),
                      0)
                << layout.tileName(tile) << " row " << r;
    }
    const WorldSummary summary = build.finish();
    const json manifest = json::parse(ReadFile(layout.manifestPath()));
    EXPECT_EQ(manifest["tiles"].size(), 16u);
    // Compared exactly, so the manifest must write the heights with enough digits to read back as
    // the same float.
    EXPECT_EQ(manifest["heightRange"][0].get<float>(), *std::min_element(whole.begin(), whole.end()));
    EXPECT_EQ(manifest["heightRange"][1].get<float>(), *std::max_element(whole.begin(), whole.end()));
    // File names in the manifest are relative to the world's folder, and each hash is taken again
    // from the bytes on disk.
    for (const json& tile : manifest["tiles"])
        for (const auto& file : tile["files"].items())
            EXPECT_EQ(FileHash(world.folder.file(file.value()["file"])), file.value()["hash"])
                << tile["name"];
    EXPECT_EQ(summary.range.min, manifest["heightRange"][0].get<float>());
}

// With erosion every tile is eroded alone, yet neighbours agree on their shared edges to the bit
// (finish checks it) and the seams step no more than the terrain does inside a tile.
TEST(WorldBuild, ErodedTilesShareTheirEdgesAndSeamsStayContinuous) {
    const WorldFolder world(Recipe(2, 5, true));
    const WorldLayout layout(world.recipe, world.folder.path().string());
    const WorldBuild build(layout, 2);
    world.buildAll(build, layout);
    const WorldSummary summary = build.finish();
    // Without this check, a flat terrain or steps that were not measured would pass the next one
    // as 0 <= 0.
    EXPECT_GT(summary.largestInnerStep, 0.0);
    EXPECT_LE(summary.largestSeamStep, summary.largestInnerStep);
    // A position is x, then y, so these two tiles lie side by side in row 1.
    const std::vector<float> left = TileSamples(layout, {0, 1}), right = TileSamples(layout, {1, 1});
    // Erosion changed the edge, or the test shows nothing.
    const std::vector<float> unEroded =
        BuildWorldRegion(world.recipe.design, world.recipe.noise, layout.tileRegion({0, 1}));
    EXPECT_NE(left, unEroded);
    // Column 256 of the left tile is column 0 of the right one: for r = 1, sample 513 against
    // sample 257.
    for (uint32_t r = 0; r < 257; r++)
        ASSERT_EQ(left[r * 257 + 256], right[r * 257]) << r;
}

// A job run again finds its verified result and leaves it; one whose result was lost or damaged
// makes the same bytes again.
TEST(WorldBuild, JobsRunAgainGiveTheSameBytes) {
    const WorldFolder world(Recipe(2, 5, true));
    const WorldLayout layout(world.recipe, world.folder.path().string());
    const WorldBuild build(layout, 1);
    world.buildAll(build, layout);
    const TilePosition tile{1, 0};
    const std::string png = layout.outputPath(tile, TileFormat::png);
    // Read before anything is damaged, as the bytes that the jobs run again must reproduce.
    const std::string eroded = ReadFile(layout.erodedPath(tile)),
                      samples = ReadFile(layout.samplesPath(tile)), picture = ReadFile(png),
                      sidecar = ReadFile(SidecarPath(png));
    EXPECT_EQ(build.tile(tile), JobResult::alreadyDone);
    EXPECT_EQ(build.blend(tile), JobResult::alreadyDone);
    EXPECT_EQ(build.exportTile(tile), JobResult::alreadyDone);
    std::filesystem::remove(layout.samplesPath(tile));
    std::string damaged = eroded;
    // One flipped bit leaves the file's size as it was, so only its contents can show the damage.
    damaged[damaged.size() / 2] ^= 1;
    WriteFile(layout.erodedPath(tile), damaged);
    // The picture's sidecar stays behind, so the export job must not take it as proof that the
    // picture is there.
    std::filesystem::remove(png);
    // The order matters: the export needs the samples removed above, so they have to be made again
    // first.
    EXPECT_EQ(build.tile(tile), JobResult::built);
    EXPECT_EQ(build.blend(tile), JobResult::built);
    EXPECT_EQ(build.exportTile(tile), JobResult::built);
    EXPECT_EQ(ReadFile(layout.erodedPath(tile)), eroded);
    EXPECT_EQ(ReadFile(layout.samplesPath(tile)), samples);
    EXPECT_EQ(ReadFile(png), picture);
    EXPECT_EQ(ReadFile(SidecarPath(png)), sidecar);
}

// A sample of the block replaced by the mean of it and its right neighbour (so the block's range
// holds), rewritten with a matching hash.
void RewriteSample(const std::string& path, size_t index) {
    // The index needs a right neighbour within the block, since the sample after it is read too.
    SampleBlock block = ReadSampleBlock(path).value();
    const float mean = (block.samples[index] + block.samples[index + 1]) / 2;
    // Two equal neighbours would leave the sample unchanged and the fault without effect. The
    // assertion then records a failure and returns from this helper alone, before anything is
    // written.
    ASSERT_NE(mean, block.samples[index]);
    block.samples[index] = mean;
    WriteSampleBlock(path, block);
}

void FlipByte(const std::string& path, size_t offset) {
    std::string bytes = ReadFile(path);
    // Flipping one bit changes the byte whatever it held and keeps the file's size. An offset past
    // the end makes at() throw, which also happens when the file could not be read.
    bytes.at(offset) ^= 4;
    WriteFile(path, bytes);
}

// The export and finish jobs name the first tile that is missing, damaged, stale or does not meet its
// neighbour, and no manifest is written.
TEST(WorldBuild, ExportAndFinishNameTheTileThatFails) {
    // One way to spoil a finished step, and the start of the message it must lead to. The lambdas
    // capture nothing, so they convert to plain function pointers and reach the files through the
    // layout alone.
    struct Fault {
        const char* name;
        bool beforeExport; // else after it
        void (*apply)(const WorldLayout&);
        const char* expected;
    };
    const Fault faults[] = {
        {"samples missing", true,
         [](const WorldLayout& l) {
             std::filesystem::remove(l.samplesPath({1, 0}));
         },
         "tile test_x1_y0: its samples are missing"},
        {"samples damaged", true,
         [](const WorldLayout& l) {
             FlipByte(l.samplesPath({0, 1}), 100);
         },
         "tile test_x0_y1: its samples are "},
        {"range recorded wrongly", true,
         [](const WorldLayout& l) {
             // The samples stay untouched; only the record beside them now claims a maximum that
             // is 1 too high.
             json record = json::parse(ReadFile(l.samplesPath({1, 1}) + ".json"));
             record["max"] = record["max"].get<float>() + 1;
             WriteFile(l.samplesPath({1, 1}) + ".json", record.dump());
         },
         "tile test_x1_y1: its samples are "},
        {"edge differs", true,
         [](const WorldLayout& l) {
             // Index 5 * 257 is row 5, column 0, on the edge shared with the tile to the left. The
             // rewritten block matches its own hash, so only comparing the neighbours can reveal
             // the change.
             RewriteSample(l.samplesPath({1, 1}), 5 * 257);
         },
         "tile test_x1_y1: its left edge differs"},
        {"top edge differs", true,
         [](const WorldLayout& l) {
             // Index 7 is row 0, column 7, on the edge shared with the tile above.
             RewriteSample(l.samplesPath({0, 1}), 7);
         },
         "tile test_x0_y1: its top edge differs"},
        {"file missing", false,
         [](const WorldLayout& l) {
             std::filesystem::remove(l.outputPath({0, 0}, TileFormat::r16));
         },
         "tile test_x0_y0: its file test_x0_y0.r16 is missing"},
        {"file damaged", false,
         [](const WorldLayout& l) {
             FlipByte(l.outputPath({1, 0}, TileFormat::png), 3000);
         },
         "tile test_x1_y0: test_x1_y0.png does not match the hash in its sidecar"},
        {"sidecar lost", false,
         [](const WorldLayout& l) {
             std::filesystem::remove(SidecarPath(l.outputPath({0, 1}, TileFormat::png)));
         },
         "tile test_x0_y1: its sidecar "},
        {"not exported", false,
         [](const WorldLayout& l) {
             // The exported files remain in place; only the record of their export is gone.
             std::filesystem::remove(l.exportRecordPath({1, 1}));
         },
         "tile test_x1_y1: it has not been exported"},
        {"samples made again since", false,
         [](const WorldLayout& l) {
             // Row 100, column 100 lies inside the tile, so its edges still meet the neighbours
             // and the block is sound in itself. What no longer fits is the exports, made from the
             // earlier samples.
             RewriteSample(l.samplesPath({0, 1}), 100 * 257 + 100);
         },
         "tile test_x0_y1: its files were written from other samples"},
    };
    for (const Fault& fault : faults) {
        // A new world for each fault, so that the damage of one case cannot set off the message of
        // another.
        const WorldFolder world(Recipe(2, 5, false));
        const WorldLayout layout(world.recipe, world.folder.path().string());
        const WorldBuild build(layout, 1);
        world.buildAll(build, layout, !fault.beforeExport);
        fault.apply(layout);
        try {
            // These exports were held back from buildAll to run inside the try block, because the
            // export job may be the one that throws.
            if (fault.beforeExport)
                world.exportAll(build, layout);
            build.finish();
            ADD_FAILURE() << fault.name << ": finished";
        } catch (const WorldError& error) {
            // Searching backwards from position 0 can match only at the very start, so the message
            // has to begin with the expected text.
            EXPECT_EQ(std::string(error.what()).rfind(fault.expected, 0), 0u)
                << fault.name << ": " << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(layout.manifestPath())) << fault.name;
    }
}

// The tiles' files are the export jobs' alone: finish writes none of them, before the exports or after.
TEST(WorldBuild, FinishWritesNoTile) {
    const WorldFolder world(Recipe(2, 5, true));
    const WorldLayout layout(world.recipe, world.folder.path().string());
    const WorldBuild build(layout, 1);
    const auto outputs = [&] {
        std::map<std::string, uint64_t> files; // name: inode, which an atomic rewrite changes
        // Subfolders are not entered: only files directly in the world's folder count, and the
        // manifest is left out because finish is meant to write it.
        for (const auto& entry : std::filesystem::directory_iterator(world.folder.path()))
            if (entry.is_regular_file() && entry.path() != layout.manifestPath()) {
                struct stat status {};
                EXPECT_EQ(stat(entry.path().c_str(), &status), 0);
                files[entry.path().filename().string()] = status.st_ino;
            }
        return files;
    };
    const auto before = outputs();
    world.buildAll(build, layout, false);
    // Nothing has been exported yet, so finish must refuse, and must not make up for it by
    // exporting the tiles itself.
    EXPECT_THROW(build.finish(), WorldError);
    EXPECT_EQ(outputs(), before);
    world.buildAll(build, layout);
    const auto exported = outputs();
    EXPECT_EQ(exported.size(), before.size() + 4 * 4) << "3 formats and a sidecar a tile";
    build.finish();
    EXPECT_EQ(outputs(), exported);
    EXPECT_TRUE(std::filesystem::exists(layout.manifestPath()));
}

// The viewer's map of a world: the tiles' cells side by side, averaged in blocks when it is smaller.
TEST(WorldOverview, TilesCellsSideBySideAveragedDownToTheSideAsked) {
    const WorldFolder world(Recipe(2, 5, false));
    const WorldLayout layout(world.recipe, world.folder.path().string());
    const WorldBuild build(layout, 1);
    world.buildAll(build, layout);
    const uint32_t side = world.recipe.worldSide();
    const std::vector<float> whole =
        BuildWorldRegion(world.recipe.design, world.recipe.noise, {{0, side}, {0, side}});
    const auto cell = [&](uint32_t r, uint32_t c) { return whole[size_t(r) * side + c]; };
    // Two tiles of 256 cells make 512 a side, which is under the 1024 allowed, so the cells come
    // through unaveraged. The samples on the world's far edges belong to no cell and are left out.
    const SampleBlock full = WorldOverview(layout, {0, 0}, 2, 1024);
    ASSERT_EQ(full.rows, 512u);
    for (uint32_t r = 0; r < 512; r++)
        for (uint32_t c = 0; c < 512; c++)
            ASSERT_EQ(full.samples[r * 512 + c], cell(r, c)) << r << ", " << c;
    // From 512 down to 128, each sample is the mean of a block of 4 x 4 cells.
    const SampleBlock reduced = WorldOverview(layout, {0, 0}, 2, 128);
    ASSERT_EQ(reduced.rows, 128u);
    // The middle case covers rows 252 to 255 and columns 256 to 259, right against the seams
    // between the tiles; the last covers 508 to 511 both ways, the far corner.
    for (const auto& [r, c] : {std::pair{0u, 0u}, {63u, 64u}, {127u, 127u}}) {
        double sum = 0;
        for (uint32_t i = 0; i < 4; i++)
            for (uint32_t j = 0; j < 4; j++)
                sum += cell(4 * r + i, 4 * c + j);
        // A few units in the last place are allowed, since adding the 16 cells in another order or
        // precision may round differently.
        EXPECT_FLOAT_EQ(reduced.samples[r * 128 + c], float(sum / 16)) << r << ", " << c;
    }
    // A single tile, at x = 1 and y = 1, runs from cell 256 to cell 511 of the world both ways.
    const SampleBlock tile = WorldOverview(layout, {1, 1}, 1, 1024);
    ASSERT_EQ(tile.rows, 256u);
    EXPECT_EQ(tile.samples[0], cell(256, 256));
    EXPECT_EQ(tile.samples[255 * 256 + 255], cell(511, 511));
}

// A bad recipe is refused with one message naming the file and the key.
TEST(WorldRecipe, BadRecipesNameTheFileAndTheKey) {
    // The key holds what must follow the file's path and a colon at the start of the message.
    struct Case {
        const char* name;
        void (*change)(json&);
        const char* key;
    };
    const Case cases[] = {
        {"no name", [](json& r) { r.erase("name"); }, "name: is missing"},
        {"name with a slash", [](json& r) { r["name"] = "a/b"; }, "name: "},
        {"tile side too small", [](json& r) { r["tileSide"] = 128; }, "tileSide: "},
        {"tile side too large", [](json& r) { r["tileSide"] = 16384; }, "tileSide: "},
        {"tiles do not cover the world", [](json& r) { r["tilesPerSide"] = 3; }, "tilesPerSide: "},
        {"h outside its range", [](json& r) { r["h"] = 7; }, "h: "},
        {"seed not a number", [](json& r) { r["seed"] = "x"; }, "seed: "},
        {"unknown format",
         [](json& r) {
             r["formats"] = {"png", "bmp"};
         },
         "formats: "},
        {"unknown naming", [](json& r) { r["naming"] = "zigzag"; }, "naming: "},
        {"unknown key", [](json& r) { r["colour"] = 1; }, "colour: is not a key"},
        {"unknown erosion key",
         [](json& r) {
             r["erosion"] = {{"rainfall", 1}};
         },
         "erosion.rainfall: "},
        {"erosion steps",
         [](json& r) {
             r["erosion"] = {{"hydraulic", true}, {"steps", 0}};
         },
         "erosion.steps: "},
        {"margin over half a tile",
         [](json& r) {
             // Half of a 256 tile is 128, so 129 is the first margin too large.
             r["erosion"] = {{"hydraulic", true}, {"margin", 129}};
         },
         "erosion.margin: "},
        {"missing design", [](json& r) { r["design"] = "nowhere.png"; }, "design: "},
    };
    for (const Case& c : cases) {
        // Each change is made to a valid recipe, so it is the one thing wrong. With tilesPerSide
        // at 3, for example, the tiles cover 3 * 256 = 768 of the 1024 that 6 steps give.
        json recipe = Recipe(4, 6, false);
        c.change(recipe);
        // This folder is made from the valid recipe because its constructor loads what it is
        // given, and a refusal there would fall outside the try block. It also puts the design
        // beside bad.json.
        const WorldFolder world(Recipe(4, 6, false));
        const std::string path = world.folder.file("bad.json");
        WriteFile(path, recipe.dump());
        try {
            LoadWorldRecipe(path);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const WorldError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(path + ": " + c.key, 0), 0u)
                << c.name << ": " << error.what();
        }
    }
    const WorldFolder world(Recipe(4, 6, false));
    // An empty file, one cut short, an array where an object belongs and a key without a value
    // must all surface as WorldError, not as the JSON library's own exceptions.
    for (const std::string text : {"", "{", "[1, 2]", "{\"name\": }"}) {
        WriteFile(world.folder.file("bad.json"), text);
        EXPECT_THROW(LoadWorldRecipe(world.folder.file("bad.json")), WorldError) << text;
    }
}

} // namespace
