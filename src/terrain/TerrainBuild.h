#pragma once
// The one way a recipe becomes a height map and its masks, in two stages: subdivision, then erosion
// when the recipe asks for it. Batch mode runs both in turn (BuildTerrain); the viewer runs the first
// and hands the second to BackgroundErosion, so that the view draws while the ground erodes. Each stage
// depends on the recipe and the picture alone: the same recipe always gives the same bytes.
#include "terrain/Erosion.h"
#include "terrain/SourcePicture.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainRecipe.h"

#include <cstdint>
#include <vector>

struct BuiltTerrain {
    std::vector<float> heights; // size x size
    uint16_t size = 0;
    // Empty when the recipe does not erode.
    std::vector<float> flow;
    std::vector<float> deposition;
    // Empty unless the drainage ran.
    std::vector<float> channels;
    std::vector<float> wear;
};

// The recipe's erosion, its drainage running into the sea at the recipe's water level.
ErosionSettings ErosionForRecipe(const TerrainRecipe& recipe);

// Subdivides the picture with the recipe's steps, noise and seed (its current seed, which the caller
// chose). No spare deviate left by earlier work enters the map. The generator's state is the process's:
// one subdivision at a time. cancel as for SubdivideHeightMap.
SubdividedHeightMap SubdivideForRecipe(const TerrainRecipe& recipe, const std::vector<float>& samples,
                                       uint16_t size, const std::atomic<bool>* cancel = nullptr);
// Both stages; the erosion on threadCount threads (0: all cores), which changes no value.
BuiltTerrain BuildTerrain(const TerrainRecipe& recipe, const SourcePicture& picture, int threadCount = 0);
// The second stage alone, on heights from elsewhere (an opened height map), when the recipe erodes.
void ErodeForRecipe(const TerrainRecipe& recipe, BuiltTerrain& built, int threadCount = 0);
