// A format added to the export table from here, with no other change, reaches the save panel, the
// command line's checks and --help, and batch mode writes it.
#include "app/BatchExport.h"
#include "app/ExportActions.h"
#include "app/FractalTerrain.h"
#include "app/Options.h"
#include "terrain/AtomicFile.h"
#include "terrain/TerrainExport.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using testing::Contains;
using testing::HasSubstr;

// The side, then every sample, as text.
void WriteTextHeightMap(const std::string& path, const HeightMapView& map, const MeshSettings&) {
    // The text is built in memory first, so the file gets a single write. The default stream
    // format prints 0.0f as 0 and 1.0f as 1, which the save panel test relies on when it compares
    // the whole file.
    std::ostringstream text;
    text << map.size << "\n";
    for (float sample : map.samples) {
        text << sample << "\n";
    }
    AtomicFile file(path);
    file.write(text.str().data(), text.str().size());
    file.commit();
}

// Runs during static initialisation, before main and so before any test reads the table. Nothing
// can be asserted at this point, so the result is kept for SetUp to check.
const bool registered =
    RegisterExportFormat({{".hmtext"}, ExportKind::heightMap, WriteTextHeightMap, "height map as text"});

// Passes on what Options::read returns: the tests expect 0 after --help, 2 for a refused argument
// and no value when the run is to go on. The vector is a copy, so putting the program's name in
// front leaves the caller's list alone.
std::optional<int> ReadOptions(Options& options, std::vector<const char*> arguments, std::ostream& out,
                               std::ostream& err) {
    arguments.insert(arguments.begin(), "hillscape");
    // The lookup answers null for each name, so nothing set on the machine running the tests gets
    // in through it.
    return options.read(
        static_cast<int>(arguments.size()), arguments.data(),
        [](const char*) -> const char* { return nullptr; }, out, err);
}

class RegisteredExportFormat : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(registered);
        testPlatform().clear();
        testPlatform().useBuildResources();
    }
    TemporaryFolder folder;
};

TEST_F(RegisteredExportFormat, IsOfferedByTheSavePanelAndWritten) {
    FractalTerrain terrain;
    terrain.heightMap = {0.0f, 0.25f, 0.5f, 1.0f};
    terrain.heightMapSize = 2;
    const std::string target = folder.file("map.hmtext");
    testPlatform().savePanelAnswers.push_back(target);
    ExportActions(terrain).exportHeightMap();
    ASSERT_EQ(testPlatform().savePanelRequests.size(), 1u);
    EXPECT_THAT(testPlatform().savePanelRequests[0].types, Contains("hmtext"));
    EXPECT_TRUE(testPlatform().alerts.empty());
    std::ifstream written(target);
    std::stringstream contents;
    contents << written.rdbuf();
    EXPECT_EQ(contents.str(), "2\n0\n0.25\n0.5\n1\n");
}

TEST_F(RegisteredExportFormat, IsListedByHelpAndInTheRefusalOfAnUnknownExtension) {
    Options options;
    std::ostringstream out, err;
    EXPECT_EQ(ReadOptions(options, {"--help"}, out, err), 0);
    EXPECT_THAT(out.str(), HasSubstr(".hmtext height map as text"));

    Options refused;
    std::ostringstream out2, err2;
    EXPECT_EQ(ReadOptions(refused, {"--export-heightmap", "map.xyz"}, out2, err2), 2);
    EXPECT_THAT(err2.str(), HasSubstr(".exr or .hmtext"));
}

TEST_F(RegisteredExportFormat, IsWrittenByBatchMode) {
    // The format was registered as .hmtext, so this also checks that an extension is matched
    // whatever its case.
    const std::string target = folder.file("batch.HMTEXT");
    Options options;
    std::ostringstream out, err;
    ASSERT_EQ(ReadOptions(options, {"--export-heightmap", target.c_str(), "--seed", "3", "Hills"}, out, err),
              std::nullopt)
        << err.str();
    ASSERT_EQ(BatchExport(options).run(out, err), 0) << err.str();
    std::ifstream written(target);
    // Starts at 0, so a file that is missing or does not begin with a number fails the check
    // below.
    int side = 0;
    written >> side;
    EXPECT_GE(side, 16) << "the side line of a subdivided map";
    EXPECT_THAT(out.str(), HasSubstr("Wrote " + target));
}

} // namespace
