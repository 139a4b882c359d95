/*
 * Round-trips generated height maps through the exporter and the importer, then gives the importer
 * files it must refuse. The first test compares the samples and then the bytes of a second export,
 * so a loss in either direction shows. The second writes its bad files into a temporary folder,
 * opens them one by one and looks for the expected words in the error.
 */
#include "terrain/HeightMapImport.h"
#include "terrain/TerrainExport.h"

#include "support/TemporaryFolder.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// Ridges and a pit, with heights outside 0 to 1 as subdivision makes them.
std::vector<float> Relief(uint32_t side) {
    std::vector<float> heights(size_t{side} * side);
    for (uint32_t row = 0; row < side; ++row) {
        for (uint32_t column = 0; column < side; ++column) {
            // Sine runs along the columns and cosine down the rows, so a transposed read can't
            // pass: column 0 is flat at -0.2 while row 0 swings. Heights stay within -1.5 to 1.1.
            heights[size_t{row} * side + column] =
                1.3f * std::sin(0.37f * float(column)) * std::cos(0.21f * float(row)) - 0.2f;
        }
    }
    return heights;
}

// Binary mode keeps line-ending translation out of the comparison; a file that can't be opened
// gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Written, opened and written again: the same file; the float TIFF gives back every sample, the
// 16-bit formats every quantised step and the range's ends.
TEST(HeightMapImport, AnExportedMapOpensWithTheSamplesItWasWrittenWith) {
    TemporaryFolder folder;
    for (const uint32_t side : {16u, 64u, 2048u}) {
        const std::vector<float> heights = Relief(side);
        const HeightMapView map{heights, static_cast<uint16_t>(side)};
        const HeightRange range = HeightRangeOf(map);
        for (const char* name : {"map.png", "map.r16", "map.tif", "map.tiff"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(side));
            const std::string path = folder.file(name);
            ExportHeightMap(path, map);
            // The layout's side is 0, so a raw .r16 must yield its side from its length: 512 bytes
            // at 2 a sample are 256 samples, a side of 16.
            const HeightMapOpen opened = OpenHeightMap(path, {0, range});
            ASSERT_TRUE(opened.map) << opened.error;
            ASSERT_EQ(opened.map->side, side);
            const HeightMapView again{opened.map->samples, opened.map->side};
            if (std::string(name).starts_with("map.tif")) {
                EXPECT_EQ(opened.map->samples, heights);
            } else {
                // 16 bits can't hold the floats themselves, so both maps are quantised over the
                // original range and compared step by step.
                EXPECT_EQ(QuantisedHeights(again, range), QuantisedHeights(map, range));
                // The second export has only the reread samples to take a range from; an end that
                // moved would shift its steps.
                EXPECT_EQ(HeightRangeOf(again).min, range.min);
                EXPECT_EQ(HeightRangeOf(again).max, range.max);
            }
            // Only the path can tell the exporter which format to write, so the copy keeps the
            // extension: "map.tiff" gives "again.tiff".
            const std::string copy = folder.file(std::string("again.") + (std::strchr(name, '.') + 1));
            ExportHeightMap(copy, again);
            EXPECT_EQ(Bytes(copy), Bytes(path));
        }
    }
}

// Each refusal says why; nothing is opened.
TEST(HeightMapImport, DamagedOddOrOversizedFilesAreRefusedWithTheReason) {
    TemporaryFolder folder;
    const std::vector<float> heights = Relief(64);
    ExportHeightMap(folder.file("good.png"), {heights, 64});
    ExportHeightMap(folder.file("good.tif"), {heights, 64});
    const std::string png = Bytes(folder.file("good.png"));
    WriteFile(folder.file("cut.png"), png.substr(0, png.size() / 2));
    // Finite, but raised into a mesh beyond a float's range.
    std::vector<float> far = heights;
    far[100] = 3.4e38f;
    ExportHeightMap(folder.file("far.tif"), {far, 64});
    ExportHeightMap(folder.file("far.png"), {far, 64});
    const std::vector<float> small = Relief(8);
    ExportHeightMap(folder.file("small.tif"), {small, 8});
    // 48 lies between 16 and 8192 but is not a power of two, and is refused with the same message
    // as a side of 8.
    WriteFile(folder.file("odd.r16"), std::string(48 * 48 * 2, '\1'));
    // A side of 64 needs 64 * 64 * 2 = 8192 bytes and this file has 8191; the 8192 in its expected
    // message is that length, not the largest side.
    WriteFile(folder.file("short.r16"), std::string(64 * 64 * 2 - 1, '\1'));
    std::filesystem::create_directory(folder.file("folder.png"));
    {
        // The block closes the stream, so the full length is on disk before the file is opened: 2
        // MiB and one byte more than the samples of a float map of side 8192.
        std::ofstream huge(folder.file("huge.tif"), std::ios::binary);
        huge.seekp(int64_t{8192} * 8192 * 4 + (int64_t{1} << 21));
        huge.put('\0'); // sparse: nothing is read before the length is refused
    }
    struct Case {
        const char* file;
        R16Layout r16;
        const char* reason;
    };
    // Some rows could be refused on two grounds and fix which one is reported: short.r16 is still
    // a byte short when its range is wrong, and map.exr doesn't exist but is refused for its
    // ending.
    for (const Case& c :
         {Case{"cut.png", {}, "can't be opened"}, Case{"small.tif", {}, "from 16 to 8192"},
          Case{"odd.r16", {}, "from 16 to 8192"}, Case{"short.r16", {64, {0, 1}}, "not the 8192"},
          Case{"folder.png", {}, "it is a folder"}, Case{"missing.tif", {}, "can't be opened"},
          Case{"huge.tif", {}, "larger than any height map"}, Case{"map.exr", {}, "must end in"},
          Case{"short.r16", {64, {1.0f, 0.5f}}, "range is wrong: 1 is above 0.5"},
          Case{"short.r16", {64, {0.0f, std::numeric_limits<float>::infinity()}}, "inf is outside the range"},
          Case{
              "short.r16", {64, {std::numeric_limits<float>::quiet_NaN(), 1.0f}}, "nan is outside the range"},
          Case{"short.r16", {64, {-2e6f, 1.0f}}, "-2e+06 is outside the range -1000000 to 1000000"},
          Case{"far.tif", {}, "a sample that is not a number from -1000000 to 1000000"},
          Case{"far.png", {}, "a sample that is not a number from -1000000 to 1000000"}}) {
        SCOPED_TRACE(c.file);
        const HeightMapOpen opened = OpenHeightMap(folder.file(c.file), c.r16);
        EXPECT_FALSE(opened.map);
        EXPECT_NE(opened.error.find(c.reason), std::string::npos) << opened.error;
        EXPECT_NE(opened.error.find(c.file), std::string::npos) << opened.error;
    }
}

} // namespace
