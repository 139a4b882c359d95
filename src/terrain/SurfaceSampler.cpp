/*
 * Samples one height map at its grid vertices: surface and normal both go through height, so
 * filtering applies alike to the mesh and its shading.
 */
#include "terrain/SurfaceSampler.h"

#include "terrain/HeightRead.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <stdexcept>

SurfaceSampler::SurfaceSampler(const HeightMapView& map, const MeshSettings& settings)
    : map_(map), settings_(settings), cellSize_(kGroundExtent / static_cast<float>(map.size)) {
    // The side is widened to size_t before squaring, so the product isn't formed in a narrower
    // type.
    if (map.size == 0 || map.samples.size() != size_t{map.size} * map.size) {
        throw std::invalid_argument("a terrain surface needs a square height map");
    }
}

float SurfaceSampler::height(int row, int column) const {
    return VertexHeight(map_, row, column, settings_.filterBilinearily);
}

float SurfaceSampler::surface(int row, int column) const {
    return std::max(height(row, column), settings_.waterHeight) * settings_.heightScale;
}

glm::vec3 SurfaceSampler::normal(int row, int column) const {
    if (underWater(row, column)) {
        return {0.0f, 1.0f, 0.0f};
    }
    const float left = height(row, column - 1);
    const float right = height(row, column + 1);
    const float above = height(row - 1, column);
    const float below = height(row + 1, column);
    // The neighbours lie two cells apart, hence 2 * cellSize_. With cell size 1 and scale 1, left
    // 3 and right 1 give (2, 2, 0) before normalizing, leaning downhill.
    return glm::normalize(glm::vec3((left - right) * settings_.heightScale, 2.0f * cellSize_,
                                    (above - below) * settings_.heightScale));
}
