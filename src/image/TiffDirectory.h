#pragma once
// The first directory of a TIFF or BigTIFF file, walked before libtiff sees it. libtiff reads every
// tag of that directory into memory when it opens the file and bounds each allocation alone, so
// many tags pointing at one block of data cost the block many times over; the walk adds up what
// the tags will cost, which a sound file keeps within its own length.
#include <cstdint>
#include <optional>
#include <span>

// Which of the two headers the file starts with: nothing for neither.
enum class TiffVariant { classic, big };
std::optional<TiffVariant> TiffHeaderVariant(std::span<const uint8_t> bytes);

// The bytes the first directory's tags take once read (offsets and byte counts of strips and tiles
// as libtiff keeps them, 8 bytes each); nothing when the directory cannot be walked, which libtiff
// then reports in its own words.
std::optional<uint64_t> TiffDirectoryCost(std::span<const uint8_t> bytes);
