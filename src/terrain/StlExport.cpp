#include "terrain/StlExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/TerrainSurface.h"

#include <glm/geometric.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Facets are gathered and written a batch at a time.
class FacetWriter {
  public:
    explicit FacetWriter(AtomicFile& output) : file_(output) { buffer_.reserve(kBatch * kFacetBytes); }

    void add(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
        const glm::vec3 normal = glm::normalize(glm::cross(b - a, c - a));
        const std::array<glm::vec3, 4> record{normal, a, b, c};
        const size_t start = buffer_.size();
        buffer_.resize(start + kFacetBytes); // the attribute count stays 0
        std::memcpy(buffer_.data() + start, record.data(), sizeof record);
        if (buffer_.size() == kBatch * kFacetBytes) {
            flush();
        }
    }
    void flush() {
        file_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    static constexpr size_t kFacetBytes = 50;
    static constexpr size_t kBatch = 8192;
    AtomicFile& file_;
    std::vector<uint8_t> buffer_;
};

void AddSurface(FacetWriter& facets, const TerrainSurface& surface) {
    const std::vector<glm::vec3>& positions = surface.positions();
    for (uint32_t i = 0; i < surface.cellsPerSide(); ++i) {
        for (uint32_t j = 0; j < surface.cellsPerSide(); ++j) {
            const std::array<uint32_t, 6> cell = surface.cellTriangles(i, j);
            facets.add(positions[cell[0]], positions[cell[1]], positions[cell[2]]);
            facets.add(positions[cell[3]], positions[cell[4]], positions[cell[5]]);
        }
    }
}

void AddPiece(FacetWriter& facets, const MeshPiece& piece) {
    for (size_t t = 0; t + 2 < piece.indices.size(); t += 3) {
        facets.add(piece.positions[piece.indices[t]], piece.positions[piece.indices[t + 1]],
                   piece.positions[piece.indices[t + 2]]);
    }
}

// The rectangle's border vertices once around: along its first row towards +x, down its last column
// towards +z, back along its last row, up its first column. Seen from above the walk runs clockwise,
// so the outside is on its left.
std::vector<glm::vec3> Boundary(const TerrainSurface& surface, const GridRectangle& cells) {
    const uint32_t r0 = cells.firstRow, r1 = cells.firstRow + cells.rows;
    const uint32_t c0 = cells.firstColumn, c1 = cells.firstColumn + cells.columns;
    const auto at = [&](uint32_t row, uint32_t column) {
        return surface.positions()[surface.vertexIndex(row, column)];
    };
    std::vector<glm::vec3> loop;
    loop.reserve(2 * (size_t{cells.rows} + cells.columns));
    for (uint32_t j = c0; j < c1; ++j)
        loop.push_back(at(r0, j));
    for (uint32_t i = r0; i < r1; ++i)
        loop.push_back(at(i, c1));
    for (uint32_t j = c1; j > c0; --j)
        loop.push_back(at(r1, j));
    for (uint32_t i = r1; i > r0; --i)
        loop.push_back(at(i, c0));
    return loop;
}

// Walls from the loop down to baseHeight and the base as a fan about centre, which lies inside the
// (rectangular) outline.
void AddWallsAndBase(FacetWriter& facets, const std::vector<glm::vec3>& loop, const glm::vec3& centre) {
    for (size_t k = 0; k < loop.size(); ++k) {
        const glm::vec3& top0 = loop[k];
        const glm::vec3& top1 = loop[(k + 1) % loop.size()];
        const glm::vec3 bottom0(top0.x, centre.y, top0.z);
        const glm::vec3 bottom1(top1.x, centre.y, top1.z);
        facets.add(top0, top1, bottom0);
        facets.add(bottom0, top1, bottom1);
        facets.add(centre, bottom0, bottom1);
    }
}

// Three facets for each border edge: two of wall, one of base.
size_t SideFacetCount(const GridRectangle& cells) {
    return 3 * 2 * (size_t{cells.rows} + cells.columns);
}

// The solid over the cells whose top addSurface writes in surfaceFacets facets. Every solid of one
// surface stands on the same base plane, below the surface's lowest point, so tiles print alike.
template <class AddSurface>
void WriteSolid(const std::string& path, const TerrainSurface& surface, float heightScale,
                const GridRectangle& cells, size_t surfaceFacets, AddSurface addSurface) {
    AtomicFile file(path);
    // The header must not begin with "solid", or readers take the file for text STL.
    char header[80] = {};
    std::snprintf(header, sizeof header, "Hillscape terrain %ux%u, height scale %g", cells.columns,
                  cells.rows, static_cast<double>(heightScale));
    file.write(header, sizeof header);
    const auto count = static_cast<uint32_t>(surfaceFacets + SideFacetCount(cells));
    file.write(&count, sizeof count);
    FacetWriter facets(file);
    addSurface(facets);
    const std::vector<glm::vec3> loop = Boundary(surface, cells);
    const glm::vec3& first = surface.positions()[surface.vertexIndex(cells.firstRow, cells.firstColumn)];
    const glm::vec3& last =
        surface
            .positions()[surface.vertexIndex(cells.firstRow + cells.rows, cells.firstColumn + cells.columns)];
    const glm::vec3 centre(0.5f * (first.x + last.x), surface.lowest().y - kStlBaseThickness,
                           0.5f * (first.z + last.z));
    AddWallsAndBase(facets, loop, centre);
    facets.flush();
    file.commit();
}

} // namespace

size_t StlFacetCount(size_t n) {
    return 2 * n * n + SideFacetCount({0, 0, static_cast<uint32_t>(n), static_cast<uint32_t>(n)});
}

void WriteTerrainStl(const std::string& path, const HeightMapView& map, const MeshSettings& settings) {
    const TerrainSurface surface(map, settings);
    const uint32_t n = surface.cellsPerSide();
    WriteSolid(path, surface, settings.heightScale, {0, 0, n, n}, surface.triangleCount(),
               [&](FacetWriter& facets) { AddSurface(facets, surface); });
}

void WriteSimplifiedStl(const std::string& path, const TerrainSurface& surface, float heightScale,
                        const MeshPiece& piece) {
    WriteSolid(path, surface, heightScale, piece.cells, piece.triangleCount(),
               [&](FacetWriter& facets) { AddPiece(facets, piece); });
}
