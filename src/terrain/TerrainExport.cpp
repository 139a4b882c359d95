#include "terrain/TerrainExport.h"

#include "terrain/ExportError.h"
#include "terrain/ExrExport.h"
#include "terrain/GlbExport.h"
#include "terrain/HeightMapExport.h"
#include "terrain/StlExport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {
std::string LowerCaseExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

[[noreturn]] void UnknownExtension(const std::string& path, const char* extensions) {
    throw ExportError("Can't write " + path + ": the file name must end in " + std::string(extensions));
}
} // namespace

std::optional<HeightMapFormat> HeightMapFormatForPath(const std::string& path) {
    const std::string extension = LowerCaseExtension(path);
    if (extension == ".png")
        return HeightMapFormat::Png;
    if (extension == ".r16")
        return HeightMapFormat::R16;
    if (extension == ".tif" || extension == ".tiff")
        return HeightMapFormat::Tiff;
    if (extension == ".exr")
        return HeightMapFormat::Exr;
    return std::nullopt;
}

std::optional<MeshFormat> MeshFormatForPath(const std::string& path) {
    const std::string extension = LowerCaseExtension(path);
    if (extension == ".glb")
        return MeshFormat::Glb;
    if (extension == ".stl")
        return MeshFormat::Stl;
    return std::nullopt;
}

void ExportHeightMap(const std::string& path, const HeightMapView& map) {
    const std::optional<HeightMapFormat> format = HeightMapFormatForPath(path);
    if (!format) {
        UnknownExtension(path, kHeightMapExtensions);
    }
    switch (*format) {
    case HeightMapFormat::Png:
        WriteHeightMapPng(path, map);
        break;
    case HeightMapFormat::R16:
        WriteHeightMapR16(path, map);
        break;
    case HeightMapFormat::Tiff:
        WriteHeightMapTiff(path, map);
        break;
    case HeightMapFormat::Exr:
        WriteHeightMapExr(path, map);
        break;
    }
}

void ExportMesh(const std::string& path, const HeightMapView& map, const MeshSettings& settings) {
    const std::optional<MeshFormat> format = MeshFormatForPath(path);
    if (!format) {
        UnknownExtension(path, kMeshExtensions);
    }
    if (*format == MeshFormat::Glb) {
        WriteTerrainGlb(path, map, settings);
    } else {
        WriteTerrainStl(path, map, settings);
    }
}
