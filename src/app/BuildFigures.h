#pragma once
// What the map on screen cost: the memory it takes and the time of each stage of its build, as
// rows of the panel's terrain table. A stage that has not run for this map shows "-".
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BuildFigures {
    uint64_t cpuBytes = 0;     // the maps, masks and level-of-detail data held in memory
    uint64_t textureBytes = 0; // the height texture with its mipmaps and the mask textures
    std::optional<double> erosionMilliseconds;
    std::optional<double> errorMilliseconds; // the level of detail's node errors
    std::optional<double> uploadMilliseconds;

    // (label, value) rows.
    std::vector<std::pair<std::string, std::string>> rows() const;
};
