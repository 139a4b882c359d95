// Small files that inflate to, or make a decoder read, far more than any picture: every reader of
// pictures refuses them at once, within a gigabyte of address space, for the reason of the bound
// that stops them (not for running out of memory).
#include "image/PictureDecoding.h"
#include "image/TiffDirectory.h"
#include "support/AddressSanitizer.h"
#include "support/BadFiles.h"
#include "support/TemporaryFolder.h"
#include "terrain/ElevationImport.h"
#include "terrain/HeightMapImport.h"
#include "terrain/SourcePicture.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// AddressSanitizer reserves terabytes of address space for itself: no limit in its builds.
constexpr bool kMayLimitAddressSpace = !HILLSCAPE_ADDRESS_SANITIZER;

constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

struct Bomb {
    const char* name;
    const char* extension;
    Bytes (*make)();
    const char* reason;
};

const char* const kChunkLimit = "reached chunk/cache limits";
const char* const kTagLimit = "its tags would take";
const char* const kChainLimit = "directories, far more than any picture";

// Each fits the gigabyte, so that without its bound it would be accepted after costing hundreds of
// megabytes (the pages: after GDAL's look for overviews and pages read every one).
const Bomb kBombs[] = {
    {"zTXt", ".png", [] { return PngWithInflatingChunks("zTXt", size_t{64} << 20, 1); }, kChunkLimit},
    {"iTXt", ".png", [] { return PngWithInflatingChunks("iTXt", size_t{64} << 20, 1); }, kChunkLimit},
    {"iCCP", ".png", [] { return PngWithInflatingChunks("iCCP", size_t{64} << 20, 1); }, kChunkLimit},
    // Each chunk under the limit of one, together over the limit of all.
    {"SixZTxt", ".png", [] { return PngWithInflatingChunks("zTXt", size_t{6} << 20, 6); }, kChunkLimit},
    {"TiffTags", ".tif", [] { return HandMadeTiff(200, 4u << 20, false); }, kTagLimit},
    {"BigTiffTags", ".tif", [] { return HandMadeTiff(200, 4u << 20, true); }, kTagLimit},
    // Each page within the file's length, 200 of them far beyond it.
    {"PagedTiffTags", ".tif", [] { return HandMadeTiff(1, 4u << 20, false, 200); }, kTagLimit},
    {"PagedBigTiffTags", ".tif", [] { return HandMadeTiff(1, 4u << 20, true, 200); }, kTagLimit},
    {"LongTiffChain", ".tif", [] { return HandMadeTiff(0, 0, false, kLargestTiffDirectoryChain + 1); },
     kChainLimit},
    // The same pages as sub-directories of the first, or as a chain of their own below it.
    {"SubTiffTags", ".tif", [] { return HandMadeTiff(1, 4u << 20, false, 200, TiffPages::below); },
     kTagLimit},
    {"SubBigTiffTags", ".tif", [] { return HandMadeTiff(1, 4u << 20, true, 200, TiffPages::below); },
     kTagLimit},
    {"SubChainTiffTags", ".tif", [] { return HandMadeTiff(1, 4u << 20, false, 200, TiffPages::belowChain); },
     kTagLimit},
    {"SubChainBigTiffTags", ".tif",
     [] { return HandMadeTiff(1, 4u << 20, true, 200, TiffPages::belowChain); }, kTagLimit},
    {"LongSubTiffChain", ".tif",
     [] { return HandMadeTiff(0, 0, true, kLargestTiffDirectoryChain + 1, TiffPages::belowChain); },
     kChainLimit},
};

// One way into the decoders: the refusal's reason, or nothing when the file was accepted.
struct Reader {
    const char* name;
    std::string (*refusal)(const std::string& path);
};

const Reader kReaders[] = {
    {"SourcePicture",
     [](const std::string& path) {
         const SourcePictureLoad load = LoadSourcePicture(path);
         return load.picture ? std::string() : load.cause;
     }},
    {"HeightMap",
     [](const std::string& path) {
         const HeightMapOpen open = OpenHeightMap(path);
         return open.map ? std::string() : open.error;
     }},
    {"Texture",
     [](const std::string& path) {
         const PictureDecode decode = DecodePictureFile(path, 1024);
         return decode.picture ? std::string() : decode.reason;
     }},
};

// In the death test's child: exits with 1 and the reason when the file is refused, 0 when accepted.
[[noreturn]] void ReadWithinAGigabyte(const Reader& reader, const std::string& path) {
    const rlimit limit{kAddressSpace, kAddressSpace};
    if (kMayLimitAddressSpace && setrlimit(RLIMIT_AS, &limit) != 0) {
        std::exit(3);
    }
    const std::string refusal = reader.refusal(path);
    std::fprintf(stderr, "%s\n", refusal.empty() ? "accepted" : refusal.c_str());
    std::exit(refusal.empty() ? 0 : 1);
}

class PictureBomb : public testing::TestWithParam<std::tuple<Bomb, Reader>> {};

TEST_P(PictureBomb, IsRefusedByItsBoundWithinAGigabyte) {
    const auto& [bomb, reader] = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.file(std::string("bomb") + bomb.extension);
    const Bytes bytes = bomb.make();
    ASSERT_LT(bytes.size(), size_t{16} << 20);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadWithinAGigabyte(reader, path), testing::ExitedWithCode(1), bomb.reason);
}

INSTANTIATE_TEST_SUITE_P(Bombs, PictureBomb,
                         testing::Combine(testing::ValuesIn(kBombs), testing::ValuesIn(kReaders)),
                         [](const testing::TestParamInfo<PictureBomb::ParamType>& test) {
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

// GDAL reads elevation data with libtiff too: a TIFF's tags are added up before it opens the file.
TEST(ElevationBomb, TiffTagsAreRefusedBeforeGdalReadsThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Reader elevation{"Elevation", [](const std::string& file) {
                               const ElevationLoad load = LoadElevation(file, 64, ElevationFit::Resample);
                               return load.map ? std::string() : load.error;
                           }};
    for (const Bomb& bomb : kBombs) {
        if (std::string(bomb.extension) != ".tif")
            continue;
        SCOPED_TRACE(bomb.name);
        TemporaryFolder folder;
        const std::string path = folder.file("bomb.tif");
        const Bytes bytes = bomb.make();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        EXPECT_EXIT(ReadWithinAGigabyte(elevation, path), testing::ExitedWithCode(1), bomb.reason);
    }
}

// BigTIFF holds the same picture as the classic form, with wider offsets: both read alike.
TEST(BigTiff, GivesTheSamePictureAsTheClassicForm) {
    const Bytes classic = HandMadeTiff(0, 0, false);
    const Bytes big = HandMadeTiff(0, 0, true);
    const PictureDecode fromClassic = DecodePicture(classic, 1024);
    const PictureDecode fromBig = DecodePicture(big, 1024);
    ASSERT_TRUE(fromClassic.picture) << fromClassic.reason;
    ASSERT_TRUE(fromBig.picture) << fromBig.reason;
    EXPECT_EQ(fromBig.picture->width(), 16u);
    EXPECT_EQ(fromBig.picture->components(), fromClassic.picture->components());
    const auto& levels = std::get<std::vector<uint8_t>>(fromBig.picture->components());
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels.back(), 255);
}

// A sound file of many pages, up to the most directories walked, however they are linked, reads as
// its first picture, as a picture and as elevation data.
const char* LinksName(TiffPages links) {
    return links == TiffPages::chained ? "Chained" : links == TiffPages::below ? "Below" : "BelowChain";
}

class PagedTiff : public testing::TestWithParam<std::tuple<bool, int, TiffPages>> {};

TEST_P(PagedTiff, ReadsAsItsFirstPage) {
    const auto [big, pages, links] = GetParam();
    const Bytes bytes = HandMadeTiff(0, 0, big, pages, links);
    const PictureDecode one = DecodePicture(HandMadeTiff(0, 0, big), 1024);
    const PictureDecode paged = DecodePicture(bytes, 1024);
    ASSERT_TRUE(one.picture) << one.reason;
    ASSERT_TRUE(paged.picture) << paged.reason;
    EXPECT_EQ(paged.picture->components(), one.picture->components());
    TemporaryFolder folder;
    const std::string path = folder.file("paged.tif");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const ElevationLoad load = LoadElevation(path, 16, ElevationFit::Crop);
    ASSERT_TRUE(load.map) << load.error;
    EXPECT_EQ(load.map->highestMetres, 255.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PagedTiff,
    testing::Combine(testing::Bool(), testing::Values(1, 3, static_cast<int>(kLargestTiffDirectoryChain)),
                     testing::Values(TiffPages::chained, TiffPages::below, TiffPages::belowChain)),
    [](const testing::TestParamInfo<PagedTiff::ParamType>& test) {
        return std::string(std::get<0>(test.param) ? "Big" : "Classic") + "_" +
               std::to_string(std::get<1>(test.param)) + "_" + LinksName(std::get<2>(test.param));
    });

} // namespace
