/*
 * Tests how FractalTerrain takes its source picture, from the popup, the open panel or a name
 * given at start, and what happens when a picture is refused. The shared testPlatform() stands in
 * for the user: it hands out queued answers to the open panel and records panels and alerts, so
 * its state has to be cleared between tests and sometimes within one. Pictures are written to a
 * temporary folder and chosen without building a height map, which keeps the tests free of GL. The
 * fatal cases with built-in pictures run as death tests outside the fixture.
 */
#include "app/FractalTerrain.h"
#include "app/LastFolders.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

namespace {
// The popup holds five entries: the built-in pictures at 0 to 3 and the file entry after them. The
// loop over the built-in pictures uses this as its end.
constexpr int kOpenFileEntry = 4;

class FractalTerrainImportTest : public testing::Test {
  protected:
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
        // The remembered folders are shared by the whole process. Without this, a picture chosen
        // in an earlier test would decide where the panel opens.
        LastFolders::shared().forgetAll();
        // The process id keeps parallel runs apart. Tests within one process share the name, so
        // TearDown has to delete the folder.
        pictures = std::filesystem::temp_directory_path() / ("terrain-import-" + std::to_string(getpid()));
        std::filesystem::create_directories(pictures);
    }
    void TearDown() override {
        testPlatform().clear();
        std::filesystem::remove_all(pictures);
    }

    // A grey PNG of the given size; returns its path.
    std::string greyPicture(const std::string& name, int width, int height, unsigned char level = 128) {
        // The cast widens the first factor, so the product is computed as size_t and not as int.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, level);
        std::string path = (pictures / name).string();
        // One channel, with rows of width bytes. stb returns 0 on failure, and EXPECT is used
        // because ASSERT can't be in a function that returns a value.
        EXPECT_NE(stbi_write_png(path.c_str(), width, height, 1, pixels.data(), width), 0);
        return path;
    }

    // Picks the file entry and answers the chooser with these paths, then cancels.
    void chooseFiles(FractalTerrain& terrain, const std::vector<std::string>& paths) {
        // Each opened panel takes one answer. A refused picture opens the panel again, and with no
        // answers left the panel counts as cancelled, so an empty list means opening it and
        // cancelling at once.
        for (const std::string& path : paths) {
            testPlatform().openPanelAnswers.push_back(path);
        }
        terrain.sourcePopup.selectItemAtIndex(kOpenFileEntry);
        terrain.chooseSourceImage(&terrain); // the terrain as sender: no build, so no GL is needed
    }

    std::filesystem::path pictures;
};

TEST_F(FractalTerrainImportTest, StartsWithTheSlidersValuesAndLeavesNoReferenceBehind) {
    {
        // The inner block ends the terrain's life before the last check, which expects the global
        // pointer to be null again.
        FractalTerrain terrain;
        EXPECT_EQ(terrain.recipe().mesh.waterHeight, terrain.waterSlider.floatValue());
        EXPECT_EQ(terrain.recipe().mesh.heightScale, terrain.scaleSlider.floatValue());
        // 0.1 has no exact binary form, so this comparison allows rounding; 60 is exact and is
        // compared directly.
        EXPECT_FLOAT_EQ(terrain.recipe().mesh.waterHeight, 0.1f);
        EXPECT_EQ(terrain.recipe().mesh.heightScale, 60.0f);
        EXPECT_EQ(gFractalTerrain, &terrain);
    }
    EXPECT_EQ(gFractalTerrain, nullptr);
}

TEST_F(FractalTerrainImportTest, AwakeChoosesFirstBuiltInPictureWithoutBuilding) {
    FractalTerrain terrain;
    EXPECT_EQ(gFractalTerrain, &terrain);
    terrain.awakeFromNib();
    // Stops the test before titles[0] is read. The titles double as file names: adding .png gives
    // the picture's file.
    ASSERT_EQ(terrain.sourcePopup.titles.size(), 5u);
    EXPECT_EQ(std::filesystem::path(terrain.sourceImagePath).filename(),
              terrain.sourcePopup.titles[0] + ".png");
    EXPECT_GE(terrain.sourceImageSize, 16);
    // The picture is square, so the samples number side times side.
    EXPECT_EQ(terrain.sourceImage.size(), size_t{terrain.sourceImageSize} * terrain.sourceImageSize);
    // An empty height map of size 0 shows that choosing a picture at start doesn't build.
    EXPECT_TRUE(terrain.heightMap.empty());
    EXPECT_EQ(terrain.heightMapSize, 0);
    EXPECT_TRUE(testPlatform().alerts.empty());
}

TEST_F(FractalTerrainImportTest, EveryBuiltInPictureIsAccepted) {
    FractalTerrain terrain;
    // The same terrain takes the pictures in turn, so each one also has to replace the source
    // before it.
    for (int entry = 0; entry < kOpenFileEntry; ++entry) {
        terrain.sourcePopup.selectItemAtIndex(entry);
        terrain.chooseSourceImage(&terrain);
        EXPECT_EQ(std::filesystem::path(terrain.sourceImagePath).filename(),
                  terrain.sourcePopup.titles[entry] + ".png");
        EXPECT_EQ(terrain.sourceImage.size(), size_t{terrain.sourceImageSize} * terrain.sourceImageSize);
    }
    EXPECT_TRUE(testPlatform().alerts.empty());
}

TEST_F(FractalTerrainImportTest, RejectedPictureAlertsKeepsSourceAndAsksAgain) {
    WriteFile(pictures / "notes.png", "this is text, not a picture");
    // Each file breaks one rule, so that its message can't come from another test. 2048 is square
    // and a power of two but above 1024, 12 is square and small but not a power of two, and the
    // last file isn't an image.
    const std::pair<std::string, std::string> cases[] = {
        {greyPicture("wide.png", 64, 32), "The image selected isn't square. Please try again."},
        {greyPicture("huge.png", 2048, 2048),
         "The image selected is too big (max. 1024x1024). Please try again."},
        {greyPicture("odd.png", 12, 12),
         "The image selected doesn't have power-of-two dimensions (at 72 DPI!!). Please try again."},
        {(pictures / "notes.png").string(),
         "The file selected doesn't seem to be a valid image file. Please try again."},
    };
    for (const auto& [path, message] : cases) {
        FractalTerrain terrain;
        // An accepted picture first, so that there is a source to keep. It is 32 wide with its own
        // grey level, which tells it from the picture chosen later.
        chooseFiles(terrain, {greyPicture("previous.png", 32, 32, 200)});
        ASSERT_EQ(terrain.sourceImageSize, 32);
        const std::vector<float> previous = terrain.sourceImage;
        // Drops the records of the first choice, so that the counts below belong to the refused
        // picture alone.
        testPlatform().clear();
        // The old source can be seen only while the alert is shown. Afterwards the panel is
        // cancelled and the terrain falls back to the first built-in picture.
        testPlatform().alertHook = [&](const RecordedAlert&) {
            EXPECT_EQ(terrain.sourceImageSize, 32);
            EXPECT_EQ(terrain.sourceImage, previous);
        };
        chooseFiles(terrain, {path}); // rejected, then the chooser is cancelled
        // One alert only, and the test must stop without it because alerts[0] is read next.
        ASSERT_EQ(testPlatform().alerts.size(), 1u) << path;
        const RecordedAlert& alert = testPlatform().alerts[0];
        EXPECT_EQ(alert.title, "Fractal Terrain");
        EXPECT_EQ(alert.message, message);
        EXPECT_EQ(alert.button, "OK");
        EXPECT_FALSE(alert.critical);
        EXPECT_EQ(testPlatform().openPanelRequests.size(), 2u);  // asked again after the alert
        EXPECT_EQ(terrain.sourcePopup.indexOfSelectedItem(), 0); // cancelled: the first built-in picture
        EXPECT_EQ(std::filesystem::path(terrain.sourceImagePath).filename(),
                  terrain.sourcePopup.titles[0] + ".png");
    }
}

// The open panel starts where the user last chose a picture: after a refused one in its folder,
// not the home folder; a later choice starts in the accepted picture's folder.
TEST_F(FractalTerrainImportTest, ChooserOpensAgainInTheFolderOfTheLastPicture) {
    FractalTerrain terrain;
    std::filesystem::create_directories(pictures / "refused");
    std::filesystem::create_directories(pictures / "accepted");
    const std::string refused = (pictures / "refused" / "wide.png").string();
    // greyPicture writes directly into the pictures folder, so the file is moved to get a folder
    // of its own.
    std::filesystem::rename(greyPicture("wide.png", 64, 32), refused);
    const std::string accepted = (pictures / "accepted" / "square.png").string();
    std::filesystem::rename(greyPicture("square.png", 64, 64), accepted);
    // This opens two panels, one answered with the refused picture and one with the accepted
    // picture. The next call opens a third and cancels it, which makes three requests.
    chooseFiles(terrain, {refused, accepted});
    chooseFiles(terrain, {});
    const std::vector<OpenPanelRequest>& requests = testPlatform().openPanelRequests;
    ASSERT_EQ(requests.size(), 3u);
    // No folder is remembered at first, so the panel starts in the home folder.
    EXPECT_EQ(requests[0].directory, testPlatform().home);
    EXPECT_EQ(requests[1].directory, (pictures / "refused").string());
    EXPECT_EQ(requests[2].directory, (pictures / "accepted").string());
}

TEST_F(FractalTerrainImportTest, ChooserOpensInHomeOfferingImageTypes) {
    FractalTerrain terrain;
    std::string chosen = greyPicture("chosen.png", 64, 64);
    // A home folder of its own shows that the panel really follows this setting. It is put back
    // before the checks, because a failing ASSERT leaves the test early.
    const std::string savedHome = std::exchange(testPlatform().home, pictures.string());
    chooseFiles(terrain, {chosen});
    testPlatform().home = savedHome;
    ASSERT_EQ(testPlatform().openPanelRequests.size(), 1u);
    const OpenPanelRequest& request = testPlatform().openPanelRequests[0];
    EXPECT_EQ(request.directory, pictures.string());
    // What the decoders read, and nothing else.
    EXPECT_EQ(request.types,
              (std::vector<std::string>{"png", "jpg", "jpeg", "tif", "tiff", "bmp", "pgm", "ppm", "pnm"}));
    EXPECT_EQ(terrain.sourceImagePath, chosen);
    EXPECT_EQ(terrain.sourceImageSize, 64);
    // After an accepted file the popup stays on the file entry, while a cancelled panel sets it
    // back to 0.
    EXPECT_EQ(terrain.sourcePopup.indexOfSelectedItem(), kOpenFileEntry);
}

// The range of subdivision steps expected for a picture of the given side.
struct SliderCase {
    int size;
    double minimum, maximum;
    int ticks;
};

TEST_F(FractalTerrainImportTest, SliderFitsPictureSize) {
    // The ranges fit a side that doubles with each step and stays from 16 to 1024. For side 1, 4
    // steps give 16 and 10 give 1024; for side 8 it is 1 and 7. Ticks are maximum - minimum + 1,
    // so 10 - 4 + 1 = 7, and side 1024 leaves a single tick at 0.
    const SliderCase cases[] = {{1, 4, 10, 7}, {8, 1, 7, 7}, {16, 0, 6, 7}, {1024, 0, 0, 1}};
    for (const SliderCase& c : cases) {
        FractalTerrain terrain;
        // Five lies inside the first three ranges, so finding the minimum afterwards shows that
        // the value is reset, not just clamped. Slider and recipe have to end on the same number.
        terrain.recipe().subdivisionSteps = 5;
        terrain.subdivisionSlider.setIntValue(5);
        chooseFiles(terrain, {greyPicture("slider.png", c.size, c.size)});
        SCOPED_TRACE(c.size);
        EXPECT_EQ(terrain.subdivisionSlider.minValue, c.minimum);
        EXPECT_EQ(terrain.subdivisionSlider.maxValue, c.maximum);
        EXPECT_EQ(terrain.subdivisionSlider.numberOfTickMarks, c.ticks);
        EXPECT_EQ(terrain.subdivisionSlider.doubleValue(), c.minimum);
        EXPECT_EQ(terrain.recipe().subdivisionSteps, c.minimum);
    }
}

// Not in the fixture: a death test's child runs the test's set-up again but exits inside the
// statement, before any tear-down, and would leave its picture folder behind.
TEST(FractalTerrainImportDeathTest, BrokenBuiltInPictureIsFatal) {
    testPlatform().clear();
    // The temporary resources start without Mountains.png, which is the first case.
    std::filesystem::path resources = testPlatform().useTemporaryResources();
    // The child process exits, so the parent goes on to the second case. The anchors ^ and $
    // require this to be the child's whole output.
    EXPECT_EXIT(
        {
            FractalTerrain terrain;
            terrain.awakeFromNib();
        },
        testing::ExitedWithCode(1), "^Error: there is no built-in picture named: Mountains\n$");
    // Now the file exists but can't be decoded. The fatal message includes the text that a user's
    // refused picture gets.
    WriteFile(resources / "Mountains.png", "not a picture");
    EXPECT_EXIT(
        {
            FractalTerrain terrain;
            terrain.awakeFromNib();
        },
        testing::ExitedWithCode(1),
        "Error: the built-in picture .*Mountains.png can't be used: The file selected");
    // Without the fixture nothing else undoes the change, and later tests in this process would
    // look for pictures in a deleted folder.
    testPlatform().useBuildResources();
    std::filesystem::remove_all(resources);
}
} // namespace

namespace {

TEST_F(FractalTerrainImportTest, StartPictureGoesThroughTheSameTestsAndFallsBackToTheFirstEntry) {
    struct Case {
        std::string picture;
        int entry;         // the popup's entry afterwards
        std::string file;  // the accepted picture's file name
        std::string alert; // the alert shown, if any
    };
    const std::string good = greyPicture("good.png", 64, 64);
    const std::string wide = greyPicture("wide.png", 64, 32);
    // The start picture may be a path or the title of a built-in entry: Canyon selects entry 2. A
    // path that doesn't exist gets the same alert as a file that is no image.
    const Case cases[] = {
        {good, kOpenFileEntry, "good.png", ""},
        {"Canyon", 2, "Canyon.png", ""},
        {wide, 0, "Mountains.png", "The image selected isn't square. Please try again."},
        {(pictures / "missing.png").string(), 0, "Mountains.png",
         "The file selected doesn't seem to be a valid image file. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // Clears the alert of the case before, since the checks below count alerts.
        testPlatform().clear();
        FractalTerrain terrain;
        terrain.awakeFromNib(c.picture);
        EXPECT_EQ(terrain.sourcePopup.indexOfSelectedItem(), c.entry);
        EXPECT_EQ(std::filesystem::path(terrain.sourceImagePath).filename(), c.file);
        EXPECT_EQ(terrain.sourceImage.size(), size_t{terrain.sourceImageSize} * terrain.sourceImageSize);
        EXPECT_TRUE(terrain.heightMap.empty()); // chosen without building, as at start
        // A refusal at start doesn't ask again, unlike one from the popup: it shows one alert and
        // takes entry 0.
        EXPECT_TRUE(testPlatform().openPanelRequests.empty());
        if (c.alert.empty()) {
            EXPECT_TRUE(testPlatform().alerts.empty());
        } else {
            // Must hold before alerts[0] is read.
            ASSERT_EQ(testPlatform().alerts.size(), 1u);
            EXPECT_EQ(testPlatform().alerts[0].title, "Fractal Terrain");
            EXPECT_EQ(testPlatform().alerts[0].message, c.alert);
        }
    }
}

} // namespace
