#pragma once
// The terrain's normals as a tangent-space normal map, RGB PNG of 8 or 16 bits: pixel (i, j) holds
// the mesh's normal at vertex (i, j) (SurfaceSampler: the same heights, scale and filtering), the
// vertex the height map's sample (i, j) raises. Tangent +x (columns, red), normal +y (blue); green is
// the image's up, towards row 0 (-z), in the OpenGL convention and its down (+z) in DirectX's. A
// component c in [-1, 1] is stored as round((c + 1) / 2 x max). Failures throw ExportError.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <cstdint>
#include <string>
#include <vector>

enum class NormalConvention { OpenGL, DirectX };

struct NormalMapFormat {
    int bits = 8; // 8 or 16
    NormalConvention convention = NormalConvention::OpenGL;
    bool operator==(const NormalMapFormat&) const = default;
};

// Three components per pixel, row 0 first, as stored (8-bit values in uint16_t for 8 bits).
std::vector<uint16_t> NormalMapComponents(const HeightMapView& map, const MeshSettings& settings,
                                          const NormalMapFormat& format);
void WriteNormalMap(const std::string& path, const HeightMapView& map, const MeshSettings& settings,
                    const NormalMapFormat& format);
