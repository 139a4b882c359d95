#pragma once
// The directories of a TIFF or BigTIFF file, walked before libtiff sees it. libtiff reads every tag of
// a directory into memory when it reads the directory and bounds each allocation alone, so many tags
// pointing at one block of data cost the block many times over; the walk adds up what the tags of
// every directory will take, which a sound file keeps within its own length. libtiff reads the first
// at open; a reader looking for overviews and pages (GDAL) may go on to the later ones and to
// sub-directories (tag 330, each with a chain of its own), so the walk follows both.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Which of the two headers the file starts with: nothing for neither.
enum class TiffVariant { classic, big };
std::optional<TiffVariant> TiffHeaderVariant(std::span<const uint8_t> bytes);

// Files of more directories, chains and sub-directories together, are refused unwalked: we read the
// first picture only, and no picture or elevation file has this many pages.
inline constexpr uint32_t kLargestTiffDirectoryChain = 1024;

struct TiffTagCost {
    uint64_t bytes = 0;       // what the tags take once read, offsets and counts of strips and tiles
                              // as libtiff keeps them, 8 bytes each
    uint32_t directories = 0; // walked, at most one past kLargestTiffDirectoryChain
};

// The cost of every directory reached from the first, along the chains and into sub-directories, each
// counted once, leaving out those that cannot be walked; nothing when the first cannot be walked,
// which libtiff then reports in its own words.
std::optional<TiffTagCost> TiffTagCostOf(std::span<const uint8_t> bytes);
// The same of a file open for reading, of the given length, read where the walk goes.
std::optional<TiffTagCost> TiffTagCostOf(int descriptor, uint64_t length);

// Why a file whose tags cost this is refused: more than its length and 1 MB, or more directories than
// kLargestTiffDirectoryChain. Nothing when it is not.
std::optional<std::string> TiffTagsRefusal(std::optional<TiffTagCost> cost, uint64_t length);
