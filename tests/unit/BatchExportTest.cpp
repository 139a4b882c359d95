/*
 * Runs batch mode inside the test process and checks its status, its error text and the files it
 * leaves. Two tests read the heights back from a float TIFF: one compares them with a terrain
 * built directly from the same settings, the other with recorded hashes. The remaining tests cover
 * how a picture name is resolved and what a failed export leaves behind. The fixture resets the
 * shared platform before each test.
 */
#include "app/BatchExport.h"
#include "app/FractalTerrain.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/Random.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Takes the map to be square with one 32-bit float per pixel: the width serves as the height too.
// A file that cannot be opened records a failure and gives an empty vector.
std::vector<float> ReadFloatTiff(const std::string& path) {
    // unique_ptr skips its deleter for null, so TIFFClose runs only on a file that was opened.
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
        // Normal output is dropped; the error text replaces that of the run before, so err
        // describes the latest run.
        std::ostringstream out, errors;
        const int status = BatchExport(options).run(out, errors);
        err = errors.str();
        return status;
    }

    TemporaryFolder folder;
    std::string err;
};

// Gives the same picture, steps, seed and roughness to batch mode and to a FractalTerrain, then
// compares the two height maps. The second case uses a seed near the top of the int32_t range and
// other roughness values.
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
        // A failed run stops the test here, before a missing or stale map.tif could be compared.
        ASSERT_EQ(run(options), 0) << err;

        FractalTerrain terrain;
        terrain.awakeFromNib(c.picture);
        terrain.recipe().subdivisionSteps = static_cast<uint8_t>(c.steps);
        terrain.recipe().roughness.h = c.roughness.h;
        terrain.recipe().roughness.f = c.roughness.f;
        terrain.recipe().roughness.noisePerLevel = c.roughness.noisePerLevel;
        terrain.recipe().seed.keep(c.seed);
        // One call is what leaves a spare deviate behind; a second would use it up and the test
        // would show nothing.
        int32_t earlierWork = -99;
        gasdev(&earlierWork); // a spare deviate held from earlier work changes nothing
        terrain.fractalSubdivision();
        // Compares sizes and samples with no tolerance, so the TIFF has to hold the heights
        // unscaled and unrounded.
        EXPECT_EQ(ReadFloatTiff(*options.heightMapExport), terrain.heightMap);
    }
}

// FNV-1a over the samples' bytes.
uint64_t SampleHash(const std::vector<float>& samples) {
    uint64_t hash = 14695981039346656037ull;
    for (const float sample : samples) {
        // The bytes are taken in memory order, so the recorded hashes hold only on machines with
        // the same byte order.
        unsigned char bytes[sizeof sample];
        std::memcpy(bytes, &sample, sizeof sample);
        for (const unsigned char byte : bytes) {
            // The xor comes before the multiplication, as FNV-1a requires. The product wraps
            // modulo 2^64, which is well defined for unsigned types.
            hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

// The 1024 maps of these settings as they were recorded before maps grew beyond 1024: the generator
// must keep every bit of every map size that already existed.
TEST_F(BatchExportTest, TheLargestMapsOfBeforeKeepTheirRecordedBits) {
    struct Case {
        const char* picture;
        int steps;
        int32_t seed;
        Roughness roughness;
        uint64_t hash;
    };
    for (const Case& c : {Case{"Mountains", 2, 42, {}, 0x599b9635ead7dbecull},
                          Case{"Hills", 3, 2147483646, {2.0f, 0.5f, true}, 0xa4978c185070bea0ull},
                          Case{"Canyon", 2, 1, {0.4f, 1.5f, false}, 0xd5a4df7d8471f41full}}) {
        SCOPED_TRACE(c.picture);
        Options options;
        options.picture = c.picture;
        options.steps = c.steps;
        options.seed = c.seed;
        options.roughness = c.roughness;
        options.heightMapExport = folder.file("map.tif");
        ASSERT_EQ(run(options), 0) << err;
        const std::vector<float> samples = ReadFloatTiff(*options.heightMapExport);
        // Checked before the hash, so a map of the wrong size is reported as such and not as
        // changed bits.
        ASSERT_EQ(samples.size(), 1024u * 1024u);
        EXPECT_EQ(SampleHash(samples), c.hash) << std::hex << SampleHash(samples);
    }
}

// A title names the built-in picture whatever the working directory holds; "./Canyon" names the file.
TEST_F(BatchExportTest, ABuiltInNameIsTheResourceWhateverTheWorkingDirectoryHolds) {
    // The working directory belongs to the whole process, so it has to be put back for later
    // tests, and before the fixture deletes this folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    WriteFile(folder.path() / "Canyon", "not a picture");
    Options options;
    options.picture = "Canyon";
    // A relative name, so the map is written into the temporary folder that is now current.
    options.heightMapExport = "map.r16";
    // EXPECT lets the test continue after a failed check, on to the line that restores the
    // directory.
    EXPECT_EQ(run(options), 0) << err;
    // 256 x 256 samples of two bytes are 131072 bytes.
    EXPECT_EQ(std::filesystem::file_size("map.r16"), 256u * 256u * 2u);
    options.picture = "./Canyon";
    EXPECT_EQ(run(options), 1);
    // The message gives the picture as it was typed, then the general text, then the cause in
    // brackets.
    EXPECT_EQ(err, "hillscape: ./Canyon: The file selected doesn't seem to be a valid image file. Please try "
                   "again. (not a picture of a known format)\n");
    std::filesystem::current_path(saved);
}

// The height map and its masks are one set: a mask that cannot be written leaves the old map.
TEST_F(BatchExportTest, AMaskThatCannotBeWrittenLeavesEveryFileAsItWas) {
    Options options;
    options.heightMapExport = folder.file("map.png");
    options.erosion.hydraulic = true;
    // Erosion is switched on so that there are masks to export beside the height map.
    options.erosion.steps = 2;
    WriteFile(*options.heightMapExport, "old map");
    const std::string deposition = ErosionMaskPaths(*options.heightMapExport, false)[1];
    // A directory under the mask's name makes that one file impossible to write, while the map
    // itself could be replaced.
    std::filesystem::create_directory(deposition);
    EXPECT_EQ(run(options), 1);
    EXPECT_EQ(err, "hillscape: Can't write " + deposition + ": Is a directory\n");
    std::ifstream map(*options.heightMapExport);
    // The names alone would not show a map that had been overwritten, so its contents are read as
    // well.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(map), {}), "old map");
    // In the order of entries(): "-" sorts before ".". The deposition entry is the directory made
    // above.
    const std::vector<std::string> names{"map-deposition.png", "map.png"};
    EXPECT_EQ(folder.entries(), names) << "no flow mask, no temporary";
}

} // namespace
