/*
 * Checks that a terrain's recipe records what the terrain was made from, and that start options
 * reach the terrain. A picture is recorded either by title alone or by path and SHA-256 digest,
 * and loading a recorded file compares its bytes with that digest. The option tests parse an
 * argument list into Options, wake a FractalTerrain and only then apply the options, so they
 * override the values a terrain starts with.
 */
#include "app/FractalTerrain.h"
#include "app/Options.h"
#include "app/SourcePictureChooser.h"
#include "app/StartOptions.h"
#include "terrain/RecipePictureLoad.h"
#include "terrain/Sha256.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

class TerrainRecipeTest : public testing::Test {
  protected:
    // The test platform is shared between tests, so it is cleared on both sides of each one:
    // queued panel answers must not reach the next test.
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
    }
    void TearDown() override { testPlatform().clear(); }

    // A grey 16 x 16 PNG of the given level; returns its path.
    std::string greyPicture(const std::string& name, unsigned char level) {
        std::vector<unsigned char> pixels(16 * 16, level);
        const std::string path = folder.file(name);
        // stb returns 0 on failure. This is an EXPECT because GoogleTest's ASSERT macros need a
        // function returning void. The last argument is the row stride, 16 pixels of one byte.
        EXPECT_NE(stbi_write_png(path.c_str(), 16, 16, 1, pixels.data(), 16), 0);
        return path;
    }

    TemporaryFolder folder;
};

TEST(Sha256, DigestsOfTheStandardMessages) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The 56-byte message is the padding edge case: with the 0x80 byte and the 8-byte length it
    // needs 65 bytes, one more than a block, so a second block is hashed.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(reinterpret_cast<const uint8_t*>(c.message.data()), c.message.size()), c.digest)
            << c.message;
    }
}

TEST_F(TerrainRecipeTest, AFileWhoseBytesChangedIsRefusedNamingIt) {
    const std::string path = greyPicture("picture.png", 100);
    const SourcePictureLoad first = LoadSourcePicture(path);
    ASSERT_TRUE(first.picture);
    const RecipePicture recorded{"", path, first.picture->sha256};
    EXPECT_TRUE(LoadRecipePicture(recorded, path).picture);

    // Writing under the same name replaces the file, so the path in the recipe still exists and
    // only the digest can tell the two apart.
    greyPicture("picture.png", 101); // the same size, one grey level brighter
    const SourcePictureLoad changed = LoadRecipePicture(recorded, path);
    EXPECT_FALSE(changed.picture);
    EXPECT_NE(changed.error.find("The picture " + path + " has changed since the recipe was made"),
              std::string::npos)
        << changed.error;
}

TEST_F(TerrainRecipeTest, ABuiltInPictureIsNamedByItsTitleAndChecksNoDigest) {
    const RecipePicture canyon = SourcePictureChooser::recipePictureNamed("Canyon");
    // Title set, path and digest empty: with no digest recorded there is nothing to compare, and
    // the load below must still succeed.
    EXPECT_EQ(canyon, (RecipePicture{"Canyon", "", ""}));
    EXPECT_TRUE(LoadRecipePicture(canyon, SourcePictureChooser::pathOf(canyon)).picture);
}

TEST_F(TerrainRecipeTest, TheTerrainRecordsThePictureItInstalled) {
    FractalTerrain terrain;
    terrain.awakeFromNib();
    EXPECT_EQ(terrain.recipe().picture, (RecipePicture{"Mountains", "", ""}));

    const std::string path = greyPicture("chosen.png", 70);
    // The answer has to be queued before chooseSourceImage runs, since the popup's last item takes
    // its path from the open panel.
    testPlatform().openPanelAnswers.push_back(path);
    terrain.sourcePopup.selectItemAtIndex(static_cast<int>(terrain.sourcePopup.titles.size()) - 1);
    terrain.chooseSourceImage(&terrain);
    EXPECT_EQ(terrain.recipe().picture, (RecipePicture{"", path, LoadSourcePicture(path).picture->sha256}));
}

// The mesh options reach the viewer's recipe, which the sliders show and the drawing reads; with no
// option the recipe is the one a terrain starts with.
TEST_F(TerrainRecipeTest, TheViewerTakesTheMeshOptions) {
    struct Case {
        std::vector<const char*> arguments;
        MeshSettings expected;
    };
    const Case cases[] = {
        {{"hillscape"}, MeshSettings{}},
        {{"hillscape", "--height-scale", "25", "--water-level", "0.3", "--linear-filtering"},
         MeshSettings{25.0f, 0.3f, true}},
    };
    for (const Case& c : cases) {
        Options options;
        std::ostringstream out, err;
        // A true result ends the test here, before any terrain is made.
        ASSERT_FALSE(options.read(
            static_cast<int>(c.arguments.size()), c.arguments.data(),
            [](const char*) -> const char* { return nullptr; }, out, err));
        FractalTerrain terrain;
        terrain.awakeFromNib();
        // Taken after awakeFromNib and before the options are applied, so that the run without
        // options can be compared with it.
        const TerrainRecipe start = terrain.recipe();
        ApplyStartOptions(terrain, options);
        EXPECT_EQ(terrain.recipe().mesh.heightScale, c.expected.heightScale);
        EXPECT_EQ(terrain.recipe().mesh.waterHeight, c.expected.waterHeight);
        EXPECT_EQ(terrain.recipe().mesh.filterBilinearily, c.expected.filterBilinearily);
        EXPECT_EQ(terrain.scaleSlider.floatValue(), c.expected.heightScale);
        EXPECT_EQ(terrain.waterSlider.floatValue(), c.expected.waterHeight);
        // One argument is the program name alone, so here the whole recipe must be unchanged, not
        // just the three mesh fields.
        if (c.arguments.size() == 1) {
            EXPECT_EQ(terrain.recipe(), start);
        }
    }
}

// --splat-rule sets the Layers section's rules in the viewer as it sets batch mode's; without it they
// are the defaults.
TEST(StartOptions, SplatRulesReachTheLayersSection) {
    struct Case {
        std::vector<const char*> arguments;
        SplatRules expected;
    };
    // Starts from the defaults and changes two fields, so the comparison also fails if one
    // --splat-rule undoes the other or disturbs another rule.
    SplatRules changed;
    changed.rock.slope = {30.0f, 90.0f};
    changed.snow.softness = 0.25f;
    const Case cases[] = {
        {{"hillscape"}, SplatRules{}},
        {{"hillscape", "--splat-rule", "rock.slope=30:90", "--splat-rule", "snow.softness=0.25"}, changed},
    };
    for (const Case& c : cases) {
        Options options;
        std::ostringstream out, err;
        ASSERT_FALSE(options.read(
            static_cast<int>(c.arguments.size()), c.arguments.data(),
            [](const char*) -> const char* { return nullptr; }, out, err))
            << err.str();
        FractalTerrain terrain;
        terrain.awakeFromNib();
        ApplyStartOptions(terrain, options);
        EXPECT_EQ(terrain.splatRules, c.expected);
    }
}

} // namespace
