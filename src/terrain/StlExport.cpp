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

// The boundary vertices once around: along row 0 towards +x, down the last column towards +z, back
// along the last row, up column 0. Seen from above the walk runs clockwise, so the outside is on its left.
std::vector<glm::vec3> Boundary(const TerrainSurface& surface) {
    const uint32_t n = surface.cellsPerSide();
    std::vector<glm::vec3> loop;
    loop.reserve(size_t{4} * n);
    for (uint32_t j = 0; j < n; ++j)
        loop.push_back(surface.positions()[surface.vertexIndex(0, j)]);
    for (uint32_t i = 0; i < n; ++i)
        loop.push_back(surface.positions()[surface.vertexIndex(i, n)]);
    for (uint32_t j = n; j > 0; --j)
        loop.push_back(surface.positions()[surface.vertexIndex(n, j)]);
    for (uint32_t i = n; i > 0; --i)
        loop.push_back(surface.positions()[surface.vertexIndex(i, 0)]);
    return loop;
}

void AddWallsAndBase(FacetWriter& facets, const std::vector<glm::vec3>& loop, float baseHeight) {
    const glm::vec3 centre(0.0f, baseHeight, 0.0f);
    for (size_t k = 0; k < loop.size(); ++k) {
        const glm::vec3& top0 = loop[k];
        const glm::vec3& top1 = loop[(k + 1) % loop.size()];
        const glm::vec3 bottom0(top0.x, baseHeight, top0.z);
        const glm::vec3 bottom1(top1.x, baseHeight, top1.z);
        facets.add(top0, top1, bottom0);
        facets.add(bottom0, top1, bottom1);
        facets.add(centre, bottom0, bottom1);
    }
}

// The solid of the surface's outline whose top addSurface writes in surfaceFacets facets.
template <class AddSurface>
void WriteSolid(const std::string& path, const TerrainSurface& surface, float heightScale,
                size_t surfaceFacets, AddSurface addSurface) {
    const uint32_t n = surface.cellsPerSide();
    AtomicFile file(path);
    // The header must not begin with "solid", or readers take the file for text STL.
    char header[80] = {};
    std::snprintf(header, sizeof header, "Hillscape terrain %ux%u, height scale %g", n, n,
                  static_cast<double>(heightScale));
    file.write(header, sizeof header);
    const uint32_t count = static_cast<uint32_t>(surfaceFacets + StlFacetCount(n) - 2 * size_t{n} * n);
    file.write(&count, sizeof count);
    FacetWriter facets(file);
    addSurface(facets);
    AddWallsAndBase(facets, Boundary(surface), surface.lowest().y - kStlBaseThickness);
    facets.flush();
    file.commit();
}

} // namespace

size_t StlFacetCount(size_t n) {
    return 2 * n * n + 8 * n + 4 * n;
}

void WriteTerrainStl(const std::string& path, const HeightMapView& map, const MeshSettings& settings) {
    const TerrainSurface surface(map, settings);
    WriteSolid(path, surface, settings.heightScale, surface.triangleCount(),
               [&](FacetWriter& facets) { AddSurface(facets, surface); });
}

void WriteSimplifiedStl(const std::string& path, const TerrainSurface& surface, float heightScale,
                        const MeshPiece& piece) {
    WriteSolid(path, surface, heightScale, piece.triangleCount(),
               [&](FacetWriter& facets) { AddPiece(facets, piece); });
}
