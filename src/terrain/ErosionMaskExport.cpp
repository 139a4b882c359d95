#include "terrain/ErosionMaskExport.h"

#include "terrain/HeightMapExport.h"

#include <filesystem>

std::array<std::string, 2> ErosionMaskPaths(const std::string& heightMapPath) {
    const std::filesystem::path path(heightMapPath);
    const std::filesystem::path stem = path.parent_path() / path.stem();
    return {stem.string() + "-flow.png", stem.string() + "-deposition.png"};
}

void ExportErosionMasks(const std::string& heightMapPath, const std::vector<float>& flow,
                        const std::vector<float>& deposition, uint16_t size) {
    const std::array<std::string, 2> paths = ErosionMaskPaths(heightMapPath);
    WriteHeightMapPng(paths[0], {flow, size});
    WriteHeightMapPng(paths[1], {deposition, size});
}
