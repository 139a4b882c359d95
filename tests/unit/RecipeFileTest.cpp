/*
 * Checks that a recipe, the JSON record of the settings behind an export, makes the same terrain
 * again or is refused. The fixture runs the option parser and the batch export in this process, so
 * a test passes command-line arguments and then looks at the status, the error text and the files
 * in its temporary folder. The round trips export once, feed the sidecar beside that export back
 * through --recipe and compare bytes. Other tests read the sidecar's JSON, or hand in broken,
 * outdated or overridden recipes. The splat rule test goes straight from RecipeJson to ParseRecipe
 * and needs no files.
 */
#include "terrain/RecipeFile.h"
#include "app/BatchExport.h"
#include "app/Options.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportSidecar.h"
#include "terrain/TerrainExport.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that can't be opened reads as an empty string, so two missing files compare equal here.
// Callers check the run's status or the files' existence as well.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a new fixture, and with it its own folder and picture. The test platform is
// shared by the whole process, which is why SetUp clears it first.
class RecipeFileTest : public testing::Test {
  protected:
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
        picture = folder.file("relief.png");
        writePicture(40);
    }

    // A 16 x 16 picture with a ramp from level.
    void writePicture(unsigned char level) {
        std::vector<unsigned char> pixels(16 * 16);
        // The ramp starts again after 97 pixels: from level 40 it runs 40 to 136, then back to 40.
        // A level above 159 would wrap around, as 159 + 96 is already 255.
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>(level + i % 97);
        }
        ASSERT_NE(stbi_write_png(picture.c_str(), 16, 16, 1, pixels.data(), 16), 0);
    }

    // The program run with these arguments in batch mode; its status.
    int hillscape(std::vector<std::string> arguments) {
        // The parser expects the program's name in argv[0]. It has to go in before the pointers
        // are collected below, because inserting moves the strings that argv points into.
        arguments.insert(arguments.begin(), "hillscape");
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        Options options;
        std::ostringstream out, errors;
        // Finds no variable at all, so the environment of the machine running the tests can't
        // change the options.
        const auto noEnvironment = [](const char*) -> const char* { return nullptr; };
        // A status from read ends the run before any export, as for a bad recipe file. Without
        // one, the options are complete and the batch export decides the status. Both ways replace
        // err, so it holds the last run's errors alone.
        if (std::optional<int> status =
                options.read(static_cast<int>(argv.size()), argv.data(), noEnvironment, out, errors)) {
            err = errors.str();
            return *status;
        }
        const int status = BatchExport(options).run(out, errors);
        err = errors.str();
        return status;
    }

    TemporaryFolder folder;
    std::string picture;
    std::string err;
};

// Each format's export, and the masks beside an eroded height map, made again from the recipe
// beside it: the same bytes.
TEST_F(RecipeFileTest, EveryExportIsMadeAgainFromItsRecipeByteForByte) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // The formats to write: every one, or this one alone (a large map is slow to write as a mesh).
        const char* onlyFormat;
    };
    // The first case gives no seed, so its two runs can agree only if the recipe records the seed
    // that the first one picked. Steps double the side of the 16 x 16 picture, so the seven steps
    // of the large map make 2048 samples a side.
    const std::vector<Case> cases = {
        {"a built-in picture, the clock's seed", {"Mountains"}, nullptr},
        {"a file, noise per level",
         {picture, "--steps", "2", "--noise-per-level", "--roughness", "0.7"},
         nullptr},
        {"eroded",
         {picture, "--steps", "1", "--erode", "--thermal", "--drainage", "--erosion-steps", "3", "--seed",
          "9"},
         nullptr},
        {"a large map", {picture, "--large-maps", "--steps", "7"}, ".r16"},
        {"a simplified mesh",
         {picture, "--steps", "1", "--simplify-error", "0.5", "--triangle-budget", "4000"},
         ".glb"},
        {"resampled", {"Island", "--export-size", "300", "--amplitude", "1.2"}, ".exr"},
    };
    for (const Case& c : cases) {
        for (const ExportFormat& format : ExportFormats()) {
            if (c.onlyFormat != nullptr && format.extensions.front() != c.onlyFormat) {
                continue;
            }
            SCOPED_TRACE(std::string(c.what) + ", " + format.extensions.front());
            const char* option = format.kind == ExportKind::mesh ? "--export-mesh" : "--export-heightmap";
            const std::string first = folder.file("first" + format.extensions.front());
            const std::string again = folder.file("again" + format.extensions.front());
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {option, first});
            ASSERT_EQ(hillscape(arguments), 0) << err;
            // The second run is given nothing but the recipe and an output of the same format. A
            // setting that shapes the file but is missing from the recipe would fall back to its
            // default and show up as different bytes.
            ASSERT_EQ(hillscape({"--recipe", SidecarPath(first), option, again}), 0) << err;
            EXPECT_EQ(Bytes(again), Bytes(first));
            if (format.kind == ExportKind::heightMap) {
                const auto firstMasks = ErosionMaskPaths(first, true);
                const auto againMasks = ErosionMaskPaths(again, true);
                for (size_t mask = 0; mask < firstMasks.size(); ++mask) {
                    // Whether the masks exist is compared separately, since Bytes gives the same
                    // empty string for a missing file and an empty one. For a map without erosion,
                    // both sides may simply be absent.
                    EXPECT_EQ(std::filesystem::exists(againMasks[mask]),
                              std::filesystem::exists(firstMasks[mask]));
                    EXPECT_EQ(Bytes(againMasks[mask]), Bytes(firstMasks[mask]));
                }
            }
            // The next round uses the names first and again once more, so a leftover mask or
            // sidecar could pass for one that round failed to write. The picture stays, because
            // later cases read it.
            for (const std::string& file : folder.entries()) {
                if (file != "relief.png") {
                    std::filesystem::remove(folder.path() / file);
                }
            }
        }
    }
}

// The splat, normal and colour maps made again from the recipe beside them: the same bytes, the
// normal map in the depth and convention it was written in.
TEST_F(RecipeFileTest, EveryMapIsMadeAgainFromItsRecipeByteForByte) {
    // The first entry of each list must be the option that takes the output file, since the code
    // below puts the path right after it and repeats that option alone in the second run. The rest
    // are settings the recipe has to carry.
    const std::vector<std::vector<std::string>> maps = {
        {"--export-splat"},
        {"--export-splat", "--splat-rule", "rock.slope=25:80", "--splat-rule", "snow.height=0.4:1",
         "--splat-rule", "sediment.softness=0.3"},
        {"--export-normal-map", "--normal-map-bits", "16", "--normal-map-convention", "directx"},
        {"--export-colour-map"},
    };
    for (const std::vector<std::string>& map : maps) {
        SCOPED_TRACE(map.front());
        const std::string first = folder.file("first.png");
        const std::string again = folder.file("again.png");
        std::vector<std::string> arguments = {picture, "--steps", "1", "--erode", "--erosion-steps", "2"};
        arguments.insert(arguments.end(), map.begin(), map.end());
        // Six arguments come before the map's own, so its option sits at index 6 and the path
        // belongs at 7: "--export-splat", first, "--splat-rule" and so on. Adding or removing a
        // leading argument means changing this 7 too.
        arguments.insert(arguments.begin() + 7, first);
        ASSERT_EQ(hillscape(arguments), 0) << err;
        // No splat rule, bit depth or convention is repeated here, so matching bytes show that
        // they came from the recipe.
        ASSERT_EQ(hillscape({"--recipe", SidecarPath(first), map.front(), again}), 0) << err;
        EXPECT_EQ(Bytes(again), Bytes(first));
        for (const std::string& file : folder.entries()) {
            if (file != "relief.png") {
                std::filesystem::remove(folder.path() / file);
            }
        }
    }
}

// The recipe beside an export says what the map is.
TEST_F(RecipeFileTest, TheFileBesideAnExportDescribesTheMap) {
    const std::string map = folder.file("map.r16");
    ASSERT_EQ(hillscape({picture, "--steps", "3", "--seed", "77", "--export-heightmap", map}), 0) << err;
    const nlohmann::json sidecar = nlohmann::json::parse(Bytes(SidecarPath(map)));
    // Three steps double the 16 samples of the picture's side three times: 16, 32, 64, 128.
    EXPECT_EQ(sidecar["map"]["side"], 128);
    EXPECT_EQ(sidecar["map"]["byteOrder"], "little-endian");
    // The map spans 512 world units, and 128 samples have 127 gaps between them, so the spacing is
    // about 4.03 units rather than 4.
    EXPECT_FLOAT_EQ(sidecar["map"]["worldUnitsPerSample"].get<float>(), 512.0f / 127.0f);
    EXPECT_LT(sidecar["map"]["lowestHeight"].get<float>(), sidecar["map"]["highestHeight"].get<float>());
    EXPECT_EQ(sidecar["map"]["programVersion"], HILLSCAPE_TEST_VERSION);
    EXPECT_EQ(sidecar["recipe"]["seed"], 77);
    EXPECT_EQ(sidecar["recipe"]["picture"]["file"], picture);
}

// The sections of one export written together are all kept: an engine's placement beside the recipe.
TEST_F(RecipeFileTest, AnEnginePresetsPlacementAndTheRecipeShareTheFile) {
    const std::string map = folder.file("unity.r16");
    ASSERT_EQ(hillscape({"Island", "--preset", "Unity", "--export-heightmap", map}), 0) << err;
    const nlohmann::json sidecar = nlohmann::json::parse(Bytes(SidecarPath(map)));
    // The heightMap section holds the placement for the engine; recipe and map are sections of
    // their own in the same file. A writer that replaced the file instead of adding to it would
    // lose one of them.
    EXPECT_TRUE(sidecar.contains("heightMap")) << sidecar.dump();
    EXPECT_EQ(sidecar["recipe"]["export"]["preset"], "Unity");
    EXPECT_EQ(sidecar["map"]["side"], 257);
    const std::string again = folder.file("again.r16");
    // The preset isn't named again, so the 257 samples a side and the rest of the layout have to
    // follow from the recipe.
    ASSERT_EQ(hillscape({"--recipe", SidecarPath(map), "--export-heightmap", again}), 0) << err;
    EXPECT_EQ(Bytes(again), Bytes(map));
}

// A bad recipe file is one line naming the file and the key, status 2, and no file is written.
TEST_F(RecipeFileTest, ABadRecipeFileNamesTheFileAndTheKeyAndWritesNothing) {
    struct Case {
        const char* content; // nullptr: no file
        const char* message;
    };
    // Each text has one fault, so the expected message can't be hidden by another. The cut-off
    // JSON is 14 bytes long, which is why the parser reports byte 15, just past its end. The
    // number 1e400 is valid JSON but exceeds the largest double, about 1.8e308, and so has a
    // message of its own.
    const Case cases[] = {
        {nullptr, "can't be read: No such file or directory"},
        {"{\"version\": 1,", "not JSON (at byte 15)"},
        {"[1, 2]", "not a recipe (a JSON object)"},
        {"{\"version\": 1, \"seed\": 1e400}",
         "not JSON this program can read (a number too large for a double)"},
        {"{\"picture\": {\"builtIn\": \"Hills\"}}",
         "version: missing (a recipe file says which version of the format it is)"},
        {"{\"version\": 9, \"picture\": {\"builtIn\": \"Hills\"}}",
         "version: 9 is not a version this Hillscape reads (1 to 1)"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"erosion\": {\"rian\": 0.01}}",
         "erosion.rian: unknown key"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"colour\": 3}", "colour: unknown key"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"seed\": \"12\"}",
         "seed: must be a whole number from 1 to 2147483646"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"seed\": 0}",
         "seed: 0 is outside the range 1 to 2147483646"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"mesh\": {\"heightScale\": 91}}",
         "mesh.heightScale: 91 is outside the range 0 to 90"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"erosion\": {\"seaLevel\": 0.7}}",
         "erosion.seaLevel: 0.7 is outside the range 0 to 0.6"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"normalMapBits\": 12}}",
         "export.normalMapBits: must be 8 or 16"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"splat\": {\"rock\": "
         "{\"slope\": 40}}}}",
         "export.splat.rock.slope: must be [lowest, highest], two numbers from 0 to 90, the first at most "
         "the "
         "second"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"splat\": {\"snow\": "
         "{\"height\": [0.8, 1.5]}}}}",
         "export.splat.snow.height: 1.5 is outside the range 0 to 1"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"splat\": {\"sediment\": "
         "{\"flow\": [0.6, 0.2]}}}}",
         "export.splat.sediment.flow: the lowest, 0.6, is above the highest, 0.2"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"splat\": {\"grass\": "
         "{\"softness\": 0.1}}}}",
         "export.splat.grass: unknown key"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"mesh\": true}",
         "mesh: must be an object"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"largeMaps\": 1}",
         "largeMaps: must be true or false"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Moon\"}}",
         "picture.builtIn: there is no built-in picture named Moon"},
        {"{\"version\": 1, \"picture\": {\"file\": \"a.png\"}}",
         "picture.sha256: must be the SHA-256 of the file's bytes in 64 hex digits"},
        {"{\"version\": 1}",
         "picture: must name either a built-in picture (builtIn) or a file (file and sha256)"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"export\": {\"preset\": \"Quake\"}}",
         "export.preset: there is no preset named Quake (Unity, Unreal, Godot)"},
        {"{\"version\": 1, \"picture\": {\"builtIn\": \"Hills\"}, \"subdivisionSteps\": 5}",
         "subdivisionSteps: 5 is outside the range 0 to 3 for a 128x128 picture"},
    };
    const std::string recipe = folder.file("recipe.json");
    const std::string map = folder.file("map.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clears the recipe of the case before, so that a case without content really finds no
        // file.
        std::filesystem::remove(recipe);
        if (c.content != nullptr) {
            WriteFile(recipe, c.content);
        }
        EXPECT_EQ(hillscape({"--recipe", recipe, "--export-heightmap", map}), 2);
        // The whole error text is compared, so a second line or a missing file name fails as well
        // as a wrong message.
        EXPECT_EQ(err, "hillscape: " + recipe + ": " + c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(map));
        EXPECT_FALSE(std::filesystem::exists(SidecarPath(map)));
    }
}

// Every rule of the splat layers goes through a recipe file and comes back as it was; the rules left
// at their defaults are left out of the file.
TEST(SplatRulesInARecipe, EveryRuleComesBackAsItWas) {
    TerrainRecipe recipe;
    recipe.picture.builtIn = "Hills";
    EXPECT_FALSE(RecipeJson(recipe)["export"].contains("splat")) << RecipeJson(recipe).dump();
    // Each range starts 0.03 of its scale above the one before, so two layers swapped on the way
    // would compare unequal. On a scale up to 90, the first value, 0.01, gives 0.9 to 45.9. The
    // value must stay at or below 0.5, or the upper end of a range passes the scale's maximum;
    // keep that in mind when adding layers or quantities.
    float value = 0.01f;
    for (SplatLayer layer : kRuledLayers) {
        LayerRule& rule = RuleOf(recipe.exports.splat, layer);
        for (LayerQuantity quantity : kLayerQuantities) {
            const float scale = ScaleOf(quantity).max;
            RangeOf(rule, quantity) = {value * scale, (0.5f + value) * scale};
            value += 0.03f;
        }
        rule.softness = value;
    }
    const std::string text = RecipeJson(recipe).dump();
    const std::vector<std::string> titles = {"Hills"};
    const RecipeRead read = ParseRecipe(text, "recipe.json", titles, "");
    ASSERT_TRUE(read.recipe) << read.error;
    EXPECT_EQ(read.recipe->exports.splat, recipe.exports.splat);
    EXPECT_EQ(*read.recipe, recipe);
}

// A picture file whose name is not UTF-8 is exported with its recipe; the name there has U+FFFD in
// place of the bytes JSON cannot hold.
TEST_F(RecipeFileTest, APictureNamedInAnotherEncodingIsExportedWithItsRecipe) {
    // The single byte 0xFC is a letter in Latin-1 but can't occur in UTF-8.
    const std::string latin = folder.file("Gr\xfcn.png");
    std::filesystem::copy_file(picture, latin);
    const std::string map = folder.file("map.r16");
    ASSERT_EQ(hillscape({latin, "--export-heightmap", map}), 0) << err;
    const nlohmann::json sidecar = nlohmann::json::parse(Bytes(SidecarPath(map)));
    // One bad byte becomes one replacement character. The name in the recipe therefore differs
    // from the file's real name, and this test doesn't make the map again from it.
    EXPECT_EQ(sidecar["recipe"]["picture"]["file"], folder.file("Gr\uFFFDn.png"));
}

// A picture whose bytes changed since the recipe was made is refused, naming the file: never a
// different terrain.
TEST_F(RecipeFileTest, APictureThatChangedIsRefusedNamingIt) {
    const std::string recipe = folder.file("recipe.json");
    ASSERT_EQ(hillscape({picture, "--save-recipe", recipe}), 0) << err;
    // The same path and size with every pixel one level higher, so nothing but the content tells
    // the two pictures apart.
    writePicture(41);
    const std::string map = folder.file("map.png");
    // Status 1 and not the 2 of a bad recipe file: the recipe itself reads well, and it is the
    // picture that no longer matches.
    EXPECT_EQ(hillscape({"--recipe", recipe, "--export-heightmap", map}), 1);
    EXPECT_NE(err.find("The picture " + picture + " has changed since the recipe was made"),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(map));
}

// Options after --recipe override its keys; options before it are the recipe's to set.
TEST_F(RecipeFileTest, OptionsAfterTheRecipeOverrideItsKeys) {
    const std::string recipe = folder.file("recipe.json");
    ASSERT_EQ(hillscape({"Canyon", "--seed", "5", "--height-scale", "30", "--save-recipe", recipe}), 0)
        << err;
    struct Case {
        std::vector<std::string> arguments;
        int seed;
        float heightScale;
    };
    // Arguments take effect in the order they are given. In the second case the seed 9 is set
    // first and the recipe then replaces it with 5; in the third the recipe comes first, so 9 and
    // 12 stand.
    const Case cases[] = {
        {{"--recipe", recipe}, 5, 30.0f},
        {{"--seed", "9", "--recipe", recipe}, 5, 30.0f},
        {{"--recipe", recipe, "--seed", "9", "--height-scale", "12"}, 9, 12.0f},
    };
    const std::string saved = folder.file("saved.json");
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Saving the recipe again records the settings the run ended up with, so they can be read
        // back without exporting a map.
        arguments.insert(arguments.end(), {"--save-recipe", saved});
        ASSERT_EQ(hillscape(arguments), 0) << err;
        const RecipeRead read = ReadRecipeFile(saved, std::vector<std::string>{"Canyon"});
        ASSERT_TRUE(read.recipe) << read.error;
        EXPECT_EQ(read.recipe->picture.builtIn, "Canyon");
        EXPECT_EQ(read.recipe->seed.current(), c.seed);
        EXPECT_EQ(read.recipe->mesh.heightScale, c.heightScale);
    }
}

} // namespace
