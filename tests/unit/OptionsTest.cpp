/*
 * Runs the option parser on made-up command lines and environments and checks the values, messages
 * and exit status it gives. Nearly all tests go through Read, which supplies the program name, an
 * environment lookup and two string streams, and returns everything the parser produced. An empty
 * status means that the program should go on, 0 that it has printed what was asked, and 2 that the
 * command line was refused. The remaining checks call the static helpers for the settings folder
 * and the frame count directly.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace {

// The outcome of one parse: status as read returned it, the filled options, and the text written
// to each stream.
struct Parsed {
    std::optional<int> status;
    Options options;
    std::string out;
    std::string err;
};

Parsed Read(std::vector<const char*> arguments, const std::map<std::string, std::string>& environment = {}) {
    // The parser expects the program name first, as in argv. The vector is taken by value, so the
    // caller's list stays as it was.
    arguments.insert(arguments.begin(), "hillscape");
    Parsed run;
    std::ostringstream out, err;
    run.status = run.options.read(
        static_cast<int>(arguments.size()), arguments.data(),
        [&](const char* name) -> const char* {
            // An unset variable gives null, as getenv does, while one set to nothing gives an
            // empty string. Looking in the map alone keeps the tests independent of the variables
            // of the machine they run on. The returned pointer belongs to the map, which outlives
            // the call to read.
            auto found = environment.find(name);
            return found != environment.end() ? found->second.c_str() : nullptr;
        },
        out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(Options, WithNothingGivenTheViewerStartsAsBefore) {
    const Parsed run = Read({});
    // This asks whether a status is present at all, so a status of 0 would fail here too.
    EXPECT_FALSE(run.status);
    EXPECT_FALSE(run.options.batch());
    EXPECT_FALSE(run.options.picture);
    EXPECT_FALSE(run.options.seed);
    EXPECT_FALSE(run.options.steps);
    EXPECT_FALSE(run.options.largeMaps);
    EXPECT_EQ(run.options.roughness.h, 1.0f);
    EXPECT_EQ(run.options.roughness.f, 0.5f);
    EXPECT_FALSE(run.options.roughness.noisePerLevel);
    EXPECT_EQ(run.options.mesh.heightScale, 60.0f);
    EXPECT_EQ(run.options.mesh.waterHeight, 0.1f);
    EXPECT_FALSE(run.options.unattended);
    EXPECT_EQ(run.options.exitAfterFrames, 0u);
    EXPECT_FALSE(run.options.frameLog);
    EXPECT_TRUE(run.options.resourceDirectory.empty());
    EXPECT_FALSE(run.options.homeDirectory.empty()); // from the user database without HOME
    EXPECT_TRUE(run.err.empty());
}

TEST(Options, EveryOptionReachesItsField) {
    // Several values lie at an edge of what is accepted: the seed is the largest allowed, the
    // height scale is 0, and the .TIF ending is in capitals. The picture is the one argument
    // without an option before it.
    const Parsed run =
        Read({"--seed", "2147483646", "--steps", "3", "--roughness", "0.25", "--amplitude", "2",
              "--noise-per-level", "--export-heightmap", "a.TIF", "--export-mesh", "b.stl", "--height-scale",
              "0", "--water-level", "0.6", "--linear-filtering", "pictures/x.png"});
    ASSERT_FALSE(run.status) << run.err;
    EXPECT_EQ(run.options.picture, "pictures/x.png");
    EXPECT_EQ(run.options.seed, 2147483646);
    EXPECT_EQ(run.options.steps, 3);
    EXPECT_EQ(run.options.roughness.h, 0.25f);
    EXPECT_EQ(run.options.roughness.f, 2.0f);
    EXPECT_TRUE(run.options.roughness.noisePerLevel);
    EXPECT_EQ(run.options.heightMapExport, "a.TIF");
    EXPECT_EQ(run.options.meshExport, "b.stl");
    // The exports make this a batch run; with no arguments batch() is false.
    EXPECT_TRUE(run.options.batch());
    EXPECT_EQ(run.options.mesh.heightScale, 0.0f);
    EXPECT_EQ(run.options.mesh.waterHeight, 0.6f);
    EXPECT_TRUE(run.options.mesh.filterBilinearily);
}

TEST(Options, ErosionOptionsSetThePanelsControls) {
    const Parsed plain = Read({});
    ASSERT_FALSE(plain.status) << plain.err;
    // Without options the erosion settings equal a default-constructed ErosionSettings, and
    // neither kind of erosion is on.
    EXPECT_EQ(plain.options.erosion, ErosionSettings{});
    EXPECT_FALSE(plain.options.erosion.enabled());
    const Parsed run = Read({"--erode", "--thermal", "--erosion-steps", "1000", "--rain", "0.05",
                             "--strength", "0", "--talus", "5", "--threads", "3"});
    ASSERT_FALSE(run.status) << run.err;
    EXPECT_TRUE(run.options.erosion.hydraulic);
    EXPECT_TRUE(run.options.erosion.thermal);
    EXPECT_EQ(run.options.erosion.steps, 1000);
    EXPECT_EQ(run.options.erosion.rain, 0.05f);
    // A strength of 0 is a value of its own and must not be taken for a missing one.
    EXPECT_EQ(run.options.erosion.strength, 0.0f);
    EXPECT_EQ(run.options.erosion.talusDegrees, 5.0f);
    EXPECT_EQ(run.options.threads, 3);
}

TEST(Options, MistakesAreOneLineAndStatusTwo) {
    // Each list holds one mistake: an unknown option, a second picture, a missing value, malformed
    // or out-of-range numbers, a file ending that doesn't suit the export, or a faulty splat rule.
    // 11 steps fail without --large-maps, 14 even with it.
    const std::vector<std::vector<const char*>> cases = {
        {"--unknown"},
        {"a.png", "b.png"},
        {"--seed"},
        {"--seed", "1e3x"},
        {"--steps", "-1"},
        {"--steps", "11"},
        {"--large-maps", "--steps", "14"},
        {"--export-heightmap", "map.stl"},
        {"--export-mesh", "mesh"},
        {"--roughness", "nan"},
        {"--splat-rule", "grass.slope=0:30"},
        {"--splat-rule", "rock.slope=40"},
        {"--splat-rule", "rock.slope=40:100"},
        {"--splat-rule", "snow.height=0.9:0.2"},
        {"--splat-rule", "snow.softness=x"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        const Parsed run = Read(arguments);
        EXPECT_EQ(run.status, 2);
        // Exactly one line break means that the message and the usage share a line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("usage: hillscape [OPTIONS] [PICTURE]"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

// The viewer opens elevation data at a side its grids have, at start or later from the panel.
TEST(Options, TheViewerOpensElevationDataAtAPowerOfTwo) {
    // 512 is a power of two and passes; 500, used below, is not.
    EXPECT_EQ(Read({"--elevation", "in.tif", "--elevation-side", "512"}).status, std::nullopt);
    for (const std::vector<const char*>& arguments :
         {std::vector<const char*>{"--elevation", "in.tif", "--elevation-side", "500"},
          std::vector<const char*>{"--elevation-side", "500"}}) {
        const Parsed odd = Read(arguments);
        EXPECT_EQ(odd.status, 2);
        EXPECT_NE(odd.err.find("--elevation-side: the viewer takes a power of two, not 500"),
                  std::string::npos)
            << odd.err;
    }
    // With an export the run is a batch, not the viewer, and the same side of 500 is accepted.
    EXPECT_EQ(
        Read({"--elevation", "in.tif", "--elevation-side", "500", "--export-heightmap", "out.png"}).status,
        std::nullopt);
}

// A recipe the viewer opens at start.
TEST(Options, TheViewerTakesARecipe) {
    const Parsed recipe = Read({"--recipe", "in.json", "--seed", "5"});
    EXPECT_EQ(recipe.status, std::nullopt) << recipe.err;
    EXPECT_FALSE(recipe.options.batch());
    // gives tells whether an option stood on the command line, here beside a recipe.
    EXPECT_TRUE(recipe.options.gives("--seed"));
}

// The settings folder: XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
TEST(Options, SettingsLiveUnderTheConfigFolder) {
    EXPECT_EQ(Options::settingsFolderFor("/xdg/conf", "/home/a"), "/xdg/conf/hillscape");
    // Null, empty and relative values of the first argument all fall back to the folder under
    // home.
    EXPECT_EQ(Options::settingsFolderFor(nullptr, "/home/a"), "/home/a/.config/hillscape");
    EXPECT_EQ(Options::settingsFolderFor("", "/home/a"), "/home/a/.config/hillscape");
    EXPECT_EQ(Options::settingsFolderFor("relative/conf", "/home/a"), "/home/a/.config/hillscape");
    // The same rule reached through read, which takes both variables from the lookup.
    const Parsed run = Read({}, {{"HOME", "/home/someone"}, {"XDG_CONFIG_HOME", "/tmp/conf"}});
    EXPECT_EQ(run.options.settingsFolder, "/tmp/conf/hillscape");
}

// A command line and the refusal it must bring, without the program name before it or the usage
// after it.
struct NumberCase {
    std::vector<const char*> arguments;
    std::string refusal; // empty: accepted
};

class WholeNumberTest : public testing::TestWithParam<NumberCase> {};

// Whole numbers are decimal whatever their leading zeros, and every refusal names the range.
TEST_P(WholeNumberTest, IsDecimalAndARefusalNamesTheRange) {
    const Parsed run = Read(GetParam().arguments);
    if (GetParam().refusal.empty()) {
        EXPECT_EQ(run.status, std::nullopt) << run.err;
        return;
    }
    EXPECT_EQ(run.status, 2);
    // rfind from position 0 finds a match only at the very start, so the message must begin with
    // this text.
    EXPECT_EQ(run.err.rfind("hillscape: " + GetParam().refusal + " (usage:", 0), 0u) << run.err;
}

// Two kinds of refusal are told apart: text that isn't a whole number, such as 2.5 or 0x10, and a
// proper number outside the range, even one too long for 64 bits. The bits case shows that leading
// zeros are gone before the value is looked up, as 010 is reported as 10. Cases with an empty
// refusal prove acceptance alone; the test below checks the values.
INSTANTIATE_TEST_SUITE_P(
    Numbers, WholeNumberTest,
    testing::Values(
        NumberCase{{"--seed", "010"}, ""}, NumberCase{{"--steps", "010", "--large-maps"}, ""},
        NumberCase{{"--steps", "2.5"}, "--steps: 2.5 is not a whole number from 0 to 13"},
        NumberCase{{"--seed", "0x10"}, "--seed: 0x10 is not a whole number from 1 to 2147483646"},
        NumberCase{{"--seed", "-5"}, "--seed: -5 is outside the range 1 to 2147483646"},
        NumberCase{{"--seed", "99999999999999999999999"},
                   "--seed: 99999999999999999999999 is outside the range 1 to 2147483646"},
        NumberCase{{"--erosion-steps", "1e3"}, "--erosion-steps: 1e3 is not a whole number from 1 to 1000"},
        NumberCase{{"--threads", "2000"}, "--threads: 2000 is outside the range 0 to 1024"},
        NumberCase{{"--normal-map-bits", "010"}, "--normal-map-bits: 10 not in {8,16}"},
        NumberCase{{"--export-size", "0016"}, ""},
        NumberCase{{"--r16-range", "1", "0.5"}, "--r16-range: 1 is above 0.5"},
        NumberCase{{"--r16-range", "nan", "1"}, "--r16-range: nan is outside the range -1000000 to 1000000"},
        NumberCase{{"--r16-range", "0", "1e39"},
                   "--r16-range: 1e39 is outside the range -1000000 to 1000000"}));

TEST(Options, LeadingZerosAreDecimal) {
    // Read as octal, 010 would be 8, 0100 would be 64 and 0017 would be 15, while 08 would not be
    // a number at all.
    const Parsed run = Read({"--seed", "010", "--steps", "010", "--large-maps", "--erosion-steps", "0100",
                             "--threads", "08", "--export-size", "0017"});
    ASSERT_EQ(run.status, std::nullopt) << run.err;
    EXPECT_EQ(run.options.seed, 10);
    EXPECT_EQ(run.options.steps, 10);
    EXPECT_EQ(run.options.erosion.steps, 100);
    EXPECT_EQ(run.options.threads, 8);
    EXPECT_EQ(run.options.exportSize, 17);
}

TEST(Options, LargeMapsTakeTheStepsOnWhereverTheSwitchStands) {
    // The limit on steps depends on a switch that may come after the number, so it can't be
    // settled until the whole line has been read.
    for (const auto& arguments : std::vector<std::vector<const char*>>{{"--large-maps", "--steps", "13"},
                                                                       {"--steps", "13", "--large-maps"}}) {
        const Parsed run = Read(arguments);
        ASSERT_FALSE(run.status) << run.err;
        EXPECT_TRUE(run.options.largeMaps);
        EXPECT_EQ(run.options.steps, 13);
    }
    // Without the switch the range ends at 10, and the refusal must also name the switch that
    // raises it.
    const Parsed off = Read({"--steps", "11"});
    EXPECT_NE(off.err.find("--steps: 11 is outside the range 0 to 10"), std::string::npos) << off.err;
    EXPECT_NE(off.err.find("--large-maps"), std::string::npos) << off.err;
}

TEST(Options, HelpAndVersionPrintAndAskForStatusZero) {
    const Parsed help = Read({"--help"});
    // Here a status of 0 is present, unlike the empty one of a normal start, so the caller can
    // tell a finished request from a viewer to be opened.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--noise-per-level"), std::string::npos);
    const Parsed version = Read({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("hillscape ", 0), 0u);
}

TEST(Options, EnvironmentIsReadOnceIntoValues) {
    // A value for the frame variable and its effect: whether the run is unattended, the frame
    // limit, and whether a warning is printed.
    struct Case {
        const char* frames;
        bool unattended;
        uint64_t limit;
        bool warned;
    };
    for (const Case& c : {Case{"120", true, 120, false}, Case{"0", false, 0, true},
                          Case{"abc", false, 0, true}, Case{"12x", false, 0, true}, Case{"", false, 0, true},
                          Case{"-5", false, 0, true}, Case{"99999999999999999999999", false, 0, true}}) {
        SCOPED_TRACE(c.frames);
        // HILLSCAPE_FRAME_LOG is set to an empty string and must still turn the log on: being set
        // is what counts. The other variables must keep their effect beside a bad frame count.
        const Parsed run = Read({}, {{"HILLSCAPE_EXIT_AFTER_FRAMES", c.frames},
                                     {"HILLSCAPE_RESOURCES", "/opt/res"},
                                     {"HILLSCAPE_FRAME_LOG", ""},
                                     {"HILLSCAPE_PANEL_LAYOUT", "/tmp/layout"},
                                     {"HOME", "/home/someone"}});
        EXPECT_EQ(run.options.unattended, c.unattended);
        EXPECT_EQ(run.options.exitAfterFrames, c.limit);
        const std::string warning = std::string("Warning: HILLSCAPE_EXIT_AFTER_FRAMES=\"") + c.frames +
                                    "\" is not a positive whole number; it is ignored\n";
        // Comparing the whole of err shows that a bad value brings this one warning and a good one
        // prints nothing.
        EXPECT_EQ(run.err, c.warned ? warning : "");
        EXPECT_EQ(run.options.resourceDirectory, "/opt/res");
        EXPECT_TRUE(run.options.frameLog);
        EXPECT_EQ(run.options.panelLayoutPath, "/tmp/layout");
        EXPECT_EQ(run.options.homeDirectory, "/home/someone");
    }
}

// A text and the count it stands for, empty when the text must be refused.
struct FrameCountCase {
    std::string text;
    std::optional<uint64_t> count;
};

// HILLSCAPE_EXIT_AFTER_FRAMES: only a positive whole number makes the run unattended.
TEST(Options, OnlyPositiveWholeNumbersCountFrames) {
    // The largest 64-bit value is accepted and the next one refused instead of wrapping to 0.
    // Signs and blanks are refused as well, though strtoull would take "+5", "-5" and " 5".
    // Leading zeros are allowed, so 007 is 7, but 000 is still zero and not positive.
    const FrameCountCase cases[] = {
        {"1", 1},
        {"120", 120},
        {"007", 7},
        {"18446744073709551615", 18446744073709551615ull},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12x", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"18446744073709551616", std::nullopt}, // one past the largest
    };
    for (const FrameCountCase& c : cases) {
        EXPECT_EQ(Options::parseFrameCount(c.text.c_str()), c.count) << '"' << c.text << '"';
    }
}

} // namespace
