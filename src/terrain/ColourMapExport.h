#pragma once
// The terrain-texturing render mode's colours seen from straight above, without light, one pixel
// per height-map sample (pixel (i, j) at vertex (i, j), see SurfaceSampler), as an 8-bit RGB PNG. It
// follows terrain.frag's terrainColour and waterColour: the same height and slope blends of sand,
// grass, rock and snow, the slow variation, the water band at the shore; the five textures repeat
// every 12 units (water 40) over the ground and are read as GL reads a mipmapped texture with
// GL_LINEAR_MIPMAP_LINEAR, at the level whose texels match the pixel's footprint on the ground.
// Failures throw ExportError naming the file.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"
#include "terrain/MipmappedTexture.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Water, sand, grass, rock and snow, in this order, as the viewer loads them.
inline constexpr std::array<const char*, 5> kTerrainTextureNames = {"water", "sand", "grass", "rock", "snow"};

// Three bytes per pixel, row 0 first. textures in the order of kTerrainTextureNames.
std::vector<uint8_t> ColourMapPixels(const HeightMapView& map, const MeshSettings& settings,
                                     const std::array<MipmappedTexture, 5>& textures);
void WriteColourMap(const std::string& path, const HeightMapView& map, const MeshSettings& settings,
                    const std::array<MipmappedTexture, 5>& textures);
