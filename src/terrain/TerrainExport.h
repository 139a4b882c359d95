#pragma once
// Exports chosen by the file's extension (any letter case): a height map as .png (16-bit), .r16,
// .tif / .tiff or .exr (32-bit float), the raised terrain as .glb or .stl. Failures, an unknown extension
// among them, throw ExportError naming the file.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <optional>
#include <string>

enum class HeightMapFormat { Png, R16, Tiff, Exr };
enum class MeshFormat { Glb, Stl };

std::optional<HeightMapFormat> HeightMapFormatForPath(const std::string& path);
std::optional<MeshFormat> MeshFormatForPath(const std::string& path);
// What to tell a user whose file has none of the extensions.
inline constexpr const char* kHeightMapExtensions = ".png, .r16, .tif, .tiff or .exr";
inline constexpr const char* kMeshExtensions = ".glb or .stl";

void ExportHeightMap(const std::string& path, const HeightMapView& map);
void ExportMesh(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
