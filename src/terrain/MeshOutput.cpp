/*
 * Simplifies a terrain surface, writes it as one mesh file or one per tile, and records the result
 * beside it. The surface is built once and serves both the simplifier and the STL writer. The
 * sidecar section comes last, so a mesh write that throws leaves it unwritten.
 */
#include "terrain/MeshOutput.h"

#include "terrain/ExportSidecar.h"
#include "terrain/GlbExport.h"
#include "terrain/StlExport.h"
#include "terrain/TerrainExport.h"

#include <filesystem>

namespace {

// Compares the format's first listed extension, so another spelling of the same format counts too;
// a path with no known mesh format gives false and is written as GLB.
bool IsStl(const std::string& path) {
    const ExportFormat* format = ExportFormatForPath(path, ExportKind::mesh);
    return format != nullptr && format->extensions.front() == ".stl";
}

} // namespace

std::string TilePath(const std::string& path, uint32_t row, uint32_t column) {
    // Only the last extension moves behind the suffix: "out/a.b.glb" at row 1, column 0 becomes
    // "out/a.b-tile-1-0.glb".
    const std::filesystem::path file(path);
    return ((file.parent_path() / file.stem()).string() + "-tile-" + std::to_string(row) + "-" +
            std::to_string(column) + file.extension().string());
}

MeshOutputReport ExportSimplifiedMesh(const std::string& path, const HeightMapView& map,
                                      const MeshSettings& settings, const SimplifyTarget& target) {
    const TerrainSurface surface(map, settings);
    const SimplifiedTerrain simplified = SimplifyTerrain(surface, target);
    // Tiles per side of a square, row-major grid: 4 tiles give 2, and t = 3 is then row 1, column
    // 1.
    const auto tiles = static_cast<uint32_t>(std::lround(std::sqrt(simplified.tiles.size())));
    MeshOutputReport report{{}, simplified.triangleCount(), surface.triangleCount(), simplified.largestError};
    const bool stl = IsStl(path);
    for (uint32_t t = 0; t < simplified.tiles.size(); ++t) {
        const std::string file = tiles > 1 ? TilePath(path, t / tiles, t % tiles) : path;
        if (stl) {
            WriteSimplifiedStl(file, surface, settings.heightScale, simplified.tiles[t]);
        } else {
            WriteMeshPieceGlb(file, simplified.tiles[t]);
        }
        report.files.push_back(file);
    }
    nlohmann::json facts = {{"triangles", report.triangles},
                            {"fullTriangles", report.fullTriangles},
                            {"largestVerticalError", report.largestError},
                            {"tiles", tiles}};
    // A target of 0 was not asked for, so it is left out of the facts.
    if (target.largestError > 0.0f) {
        facts["errorBound"] = target.largestError;
    }
    if (target.triangleBudget > 0) {
        facts["triangleBudget"] = target.triangleBudget;
    }
    if (tiles > 1) {
        facts["files"] = report.files;
    }
    WriteSidecarSection(path, "mesh", facts);
    return report;
}
