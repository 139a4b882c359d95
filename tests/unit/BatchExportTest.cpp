#include "app/BatchExport.h"
#include "app/FractalTerrain.h"
#include "terrain/Random.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace {

std::vector<float> ReadFloatTiff(const std::string& path) {
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tiff) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    uint32_t size = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &size);
    std::vector<float> samples(size_t{size} * size);
    for (uint32_t r = 0; r < size; ++r) {
        EXPECT_EQ(TIFFReadScanline(tiff.get(), samples.data() + size_t{r} * size, r, 0), 1);
    }
    return samples;
}

class BatchExportTest : public testing::Test {
  protected:
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
    }

    // Runs batch mode; returns its status.
    int run(const Options& options) {
        std::ostringstream out, errors;
        const int status = BatchExport(options).run(out, errors);
        err = errors.str();
        return status;
    }

    TemporaryFolder folder;
    std::string err;
};

TEST_F(BatchExportTest, SeedStepsAndNoiseMakeTheViewersHeightMapBitForBit) {
    struct Case {
        const char* picture;
        int steps;
        int32_t seed;
        Roughness roughness;
    };
    for (const Case& c : {Case{"Mountains", 2, 7, {}}, Case{"Island", 1, 2147483646, {0.4f, 1.5f, true}}}) {
        SCOPED_TRACE(c.picture);
        Options options;
        options.picture = c.picture;
        options.steps = c.steps;
        options.seed = c.seed;
        options.roughness = c.roughness;
        options.heightMapExport = folder.file("map.tif");
        ASSERT_EQ(run(options), 0) << err;

        FractalTerrain terrain;
        terrain.awakeFromNib(c.picture);
        terrain.subdivisionSteps = static_cast<uint8_t>(c.steps);
        terrain.h = c.roughness.h;
        terrain.f = c.roughness.f;
        terrain.noisePerLevel = c.roughness.noisePerLevel;
        terrain.seed.keep(c.seed);
        int32_t earlierWork = -99;
        gasdev(&earlierWork); // a spare deviate held from earlier work changes nothing
        terrain.fractalSubdivision();
        EXPECT_EQ(ReadFloatTiff(*options.heightMapExport), terrain.heightMap);
    }
}

TEST_F(BatchExportTest, ABuiltInNameIsTheResourceUnlessAFileOfThatNameExists) {
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    Options options;
    options.picture = "Canyon";
    options.heightMapExport = "map.r16";
    WriteFile(folder.path() / "Canyon", "not a picture");
    EXPECT_EQ(run(options), 1);
    EXPECT_EQ(
        err,
        "hillscape: Canyon: The file selected doesn't seem to be a valid image file. Please try again.\n");
    std::filesystem::remove("Canyon");
    EXPECT_EQ(run(options), 0) << err;
    EXPECT_EQ(std::filesystem::file_size("map.r16"), 256u * 256u * 2u);
    std::filesystem::current_path(saved);
}

} // namespace
