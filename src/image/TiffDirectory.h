#pragma once
// The first directory of a TIFF or BigTIFF file, walked before libtiff sees it. libtiff reads every
// tag of that directory into memory when it opens the file and bounds each allocation alone, so
// many tags pointing at one block of data cost the block many times over; the walk adds up what
// the tags will take, which a sound file keeps within its own length.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Which of the two headers the file starts with: nothing for neither.
enum class TiffVariant { classic, big };
std::optional<TiffVariant> TiffHeaderVariant(std::span<const uint8_t> bytes);

// The bytes the first directory's tags take once read (offsets and byte counts of strips and tiles
// as libtiff keeps them, 8 bytes each); nothing when the directory cannot be walked, which libtiff
// then reports in its own words.
std::optional<uint64_t> TiffDirectoryCost(std::span<const uint8_t> bytes);
// The same of a file open for reading, of the given length, read where the walk goes.
std::optional<uint64_t> TiffDirectoryCost(int descriptor, uint64_t length);

// Why a file whose tags cost this is refused: more than its length and 1 MB. Nothing when it is not.
std::optional<std::string> TiffTagsRefusal(std::optional<uint64_t> cost, uint64_t length);
