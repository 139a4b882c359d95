#pragma once
// Opening a height map that was exported, as the terrain itself (no subdivision): a 16-bit PNG with
// its "HeightRange" text, a one-channel float TIFF, or raw .r16 with a side and range the caller
// gives. The side is a power of two from 16 to 8192. A file that is damaged, of another kind, too
// big or not a square of such a side is refused with the reason; nothing else changes.
#include "terrain/HeightMapExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a .r16 file does not say itself: its side (0: from the file's length) and range.
struct R16Layout {
    uint32_t side = 0;
    HeightRange range{0.0f, 1.0f};
};

struct OpenedHeightMap {
    std::vector<float> samples; // side x side, row-major, row 0 the picture's top row
    uint16_t side = 0;
};

struct HeightMapOpen {
    std::optional<OpenedHeightMap> map;
    std::string error; // why it was refused
};

inline constexpr uint32_t kSmallestOpenedSide = 16;

HeightMapOpen OpenHeightMap(const std::string& path, const R16Layout& r16 = {});
// Whether the path names a .r16 file, which opens only with its layout.
bool IsRawHeightMapPath(const std::string& path);
// The heights an opened map may hold, and a .r16 range's ends may take, either side of 0: far beyond
// any terrain, and small enough that the mesh raised from them and every export stay finite.
inline constexpr float kLargestR16Height = 1e6f;
// Why a .r16 range cannot be used: an end that is not a number within kLargestR16Height of 0, or its
// low end above its high end; empty when it can.
std::string R16RangeFault(const HeightRange& range);
