#include "terrain/NormalMapExport.h"

#include "image/Picture.h"
#include "terrain/MapPng.h"
#include "terrain/SurfaceSampler.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>

std::vector<uint16_t> NormalMapComponents(const HeightMapView& map, const MeshSettings& settings,
                                          const NormalMapFormat& format) {
    const SurfaceSampler sampler(map, settings);
    const float largest = format.bits == 16 ? 65535.0f : 255.0f;
    const float green = format.convention == NormalConvention::OpenGL ? -1.0f : 1.0f;
    const uint32_t side = map.size;
    std::vector<uint16_t> components(size_t{side} * side * 3);
    auto encode = [largest](float c) {
        return static_cast<uint16_t>(std::lround((c + 1.0f) * 0.5f * largest));
    };
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, side), [&](const tbb::blocked_range<uint32_t>& rows) {
        for (uint32_t row = rows.begin(); row != rows.end(); ++row) {
            uint16_t* out = components.data() + size_t{row} * side * 3;
            for (uint32_t column = 0; column < side; ++column) {
                const glm::vec3 n = sampler.normal(static_cast<int>(row), static_cast<int>(column));
                out[3 * column] = encode(n.x);
                out[3 * column + 1] = encode(green * n.z);
                out[3 * column + 2] = encode(n.y);
            }
        }
    });
    return components;
}

void WriteNormalMap(const std::string& path, const HeightMapView& map, const MeshSettings& settings,
                    const NormalMapFormat& format) {
    std::vector<uint16_t> components = NormalMapComponents(map, settings, format);
    Picture::Components stored;
    if (format.bits == 16) {
        stored = std::move(components);
    } else {
        stored = std::vector<uint8_t>(components.begin(), components.end());
    }
    WriteMapPng(path,
                Picture(map.size, map.size, 3, std::move(stored), format.bits == 16 ? 65535.0f : 255.0f));
}
