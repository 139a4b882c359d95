/*
 * Builds the mask file names from the height map's path and writes one PNG per mask, pairing names
 * and masks by their position in the list.
 */
#include "terrain/ErosionMaskExport.h"

#include "terrain/HeightMapExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

std::vector<std::string> ErosionMaskPaths(const std::string& heightMapPath, bool drainage) {
    const std::filesystem::path path(heightMapPath);
    // Only the last extension goes: "maps/a.b.png" gives "maps/a.b-flow.png".
    const std::string stem = (path.parent_path() / path.stem()).string();
    std::vector<std::string> paths{stem + "-flow.png", stem + "-deposition.png"};
    if (drainage) {
        paths.push_back(stem + "-channels.png");
        paths.push_back(stem + "-wear.png");
    }
    return paths;
}

void ExportErosionMasks(const std::string& heightMapPath, const std::vector<float>& flow,
                        const std::vector<float>& deposition, const std::vector<float>& channels,
                        const std::vector<float>& wear, uint16_t size) {
    // Empty channels alone select the two-file form, and wear is then not looked at.
    const bool drainage = !channels.empty();
    const std::vector<std::string> paths = ErosionMaskPaths(heightMapPath, drainage);
    if (!drainage) {
        WriteHeightMapPng(paths[0], {flow, size});
        WriteHeightMapPng(paths[1], {deposition, size});
        return;
    }
    // Zero flow stays 0, while 9999 cells become about 9.2.
    std::vector<float> logFlow(flow.size());
    std::transform(flow.begin(), flow.end(), logFlow.begin(), [](float cells) { return std::log1p(cells); });
    // Must keep the order of ErosionMaskPaths, or a mask lands under another's name.
    const std::vector<const std::vector<float>*> masks{&logFlow, &deposition, &channels, &wear};
    for (size_t k = 0; k < masks.size(); ++k)
        WriteHeightMapPng(paths[k], {*masks[k], size});
}
