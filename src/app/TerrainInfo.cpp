/*
 * Turns the two sizes into text; a map of n cells a side has (n + 1) * (n + 1) vertices and 2 * n
 * * n triangles, so 4 gives 25 and 32.
 */
#include "app/TerrainInfo.h"

#include "engine/StringFormat.h"

std::array<std::string, 4> TerrainInfo::rows() const {
    int n = mapSize;
    return {FormatString("%ix%i pixel", sourceSize, sourceSize), FormatString("%ix%i pixel", n, n),
            FormatString("%i", (n + 1) * (n + 1)), FormatString("%i", 2 * n * n)};
}

std::string TerrainInfo::text() const {
    std::array<std::string, 4> lines = rows();
    return lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3];
}
