#pragma once
// What the map on screen cost: the memory it takes and the time of each stage of its build, as
// rows of the panel's terrain table. A stage that has not run for this map shows "-".
#include <chrono>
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

// The memory a buffer of floats holds, and the time since a moment: the units of the figures.
uint64_t HeldBytes(const std::vector<float>& samples);
double MillisecondsSince(std::chrono::steady_clock::time_point began);
