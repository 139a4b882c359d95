/*
 * Encodes the surface normal at each map sample as an RGB picture of the map's size and writes it
 * as PNG. One template serves both component widths, so the values are never converted after
 * encoding.
 */
#include "terrain/NormalMapExport.h"

#include "image/Picture.h"
#include "terrain/MapComponent.h"
#include "terrain/MapPng.h"
#include "terrain/SurfaceRows.h"

namespace {

// The components at their stored width, written straight into the picture's own array.
template <class Component>
std::vector<Component> Components(const HeightMapView& map, const MeshSettings& settings,
                                  const NormalMapFormat& format) {
    const float largest = format.bits == 16 ? 65535.0f : 255.0f;
    // Rows run towards +z down the picture, so negating z makes green point up it, as OpenGL's
    // convention wants.
    const float green = format.convention == NormalConvention::OpenGL ? -1.0f : 1.0f;
    const uint32_t side = map.size;
    const SurfaceRows prototype(map, settings); // checks the map once
    std::vector<Component> components(size_t{side} * side * 3);
    // Maps -1 to 1 onto 0 to largest: in 8 bits 0 becomes 127.5, stored as 128, and 1 becomes 255.
    auto encode = [largest](float c) { return RoundedComponent<Component>((c + 1.0f) * 0.5f * largest); };
    prototype.visitEveryRow([&](uint32_t row, const SurfaceRows& surface) {
        const glm::vec3* normals = surface.normals().data();
        // Each row fills only its own stretch of the array, so the order of visits does not
        // matter.
        Component* out = components.data() + size_t{row} * side * 3;
        for (uint32_t column = 0; column < side; ++column) {
            const glm::vec3 n = normals[column];
            out[3 * column] = encode(n.x);
            out[3 * column + 1] = encode(green * n.z);
            // The upward axis y goes to blue: flat ground (0, 1, 0) is stored as 128, 128, 255 in
            // 8 bits.
            out[3 * column + 2] = encode(n.y);
        }
    });
    return components;
}

} // namespace

std::vector<uint16_t> NormalMapComponents(const HeightMapView& map, const MeshSettings& settings,
                                          const NormalMapFormat& format) {
    // Storage is 16 bits wide whatever the format, but the scale follows format.bits: with 8 the
    // values end at 255.
    return Components<uint16_t>(map, settings, format);
}

void WriteNormalMap(const std::string& path, const HeightMapView& map, const MeshSettings& settings,
                    const NormalMapFormat& format) {
    // The vector type held here sets the PNG's bit depth, and the maximum given to Picture must
    // match the encoding scale.
    Picture::Components stored;
    if (format.bits == 16) {
        stored = Components<uint16_t>(map, settings, format);
    } else {
        stored = Components<uint8_t>(map, settings, format);
    }
    WriteMapPng(path,
                Picture(map.size, map.size, 3, std::move(stored), format.bits == 16 ? 65535.0f : 255.0f));
}
