/*
 * Exports one noisy height map as .glb and as .stl, reads each file back and compares it with
 * vertices worked out independently by ViewerVertex. The fixture holds the map, the settings and a
 * temporary folder; each test switches the filtering in those shared settings, then runs its
 * check, so the export and the expected values follow the same mode. The .glb is read through
 * tinygltf and compared vertex by vertex, the .stl through ReadStl and judged as a closed solid by
 * its edges and volume. A last test covers the size limit of a .glb from counts alone, without
 * building a mesh.
 */
#include "terrain/ExportError.h"
#include "terrain/GlbExport.h"
#include "terrain/StlExport.h"
#include "terrain/TerrainExport.h"

#include "support/ExportFixtures.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace {

// What the viewer's vertex stage makes of grid vertex (i, j): the texture read at (j / N, i / N),
// raised above the water and scaled. That point is the corner of texels i - 1 and i (rows) and j - 1
// and j (columns): nearest filtering takes texel (i, j), linear filtering the mean of the four.
glm::vec3 ViewerVertex(const ExportFixture& map, const MeshSettings& settings, int i, int j) {
    const int n = map.size;
    const float cell = 512.0f / float(n);
    auto texel = [&](int r, int c) {
        // Clamping repeats the border texels, as i and j run to n and the linear case also reads i
        // - 1 and j - 1. At vertex (0, 0) all four reads give texel (0, 0); at i = n the row is n
        // - 1.
        return map.samples[size_t(std::clamp(r, 0, n - 1)) * n + std::clamp(c, 0, n - 1)];
    };
    // The sum is grouped in pairs because checkGlb compares the result exactly, and float addition
    // in another order can round differently.
    const float height =
        settings.filterBilinearily
            ? ((texel(i - 1, j - 1) + texel(i - 1, j)) + (texel(i, j - 1) + texel(i, j))) * 0.25f
            : texel(i, j);
    // The water level is in sample units, so it is applied before the scale: level 0.3 at scale 45
    // puts the water plane at 13.5. Columns run along x and rows along z, both from -256 to 256.
    return {-256.0f + float(j) * cell, std::max(height, settings.waterHeight) * settings.heightScale,
            -256.0f + float(i) * cell};
}

std::pair<float, float> RaisedRange(const ExportFixture& map, const MeshSettings& settings) {
    // The range starts inside out, so the first vertex replaces both ends.
    std::pair<float, float> range{1e9f, -1e9f};
    for (int i = 0; i <= map.size; ++i) {
        for (int j = 0; j <= map.size; ++j) {
            const float y = ViewerVertex(map, settings, i, j).y;
            range = {std::min(range.first, y), std::max(range.second, y)};
        }
    }
    return range;
}

// Points into the model's own buffer, so the result lasts no longer than the model. T must match
// the accessor's component layout and the data must be tightly packed, as byteStride is not
// consulted. An absent index of -1 becomes a huge size_t and makes at() throw.
template <class T> const T* AccessorData(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& accessor = model.accessors.at(size_t(index));
    const tinygltf::BufferView& view = model.bufferViews.at(size_t(accessor.bufferView));
    return reinterpret_cast<const T*>(model.buffers.at(size_t(view.buffer)).data.data() + view.byteOffset +
                                      accessor.byteOffset);
}

class MeshExport : public testing::Test {
  protected:
    TemporaryFolder folder;
    ExportFixture map = NoisyHeightMap();
    // A water level inside the samples' range, so some vertices lie on the water plane.
    MeshSettings settings{45.0f, 0.3f};

    // Both checks return void because a failed ASSERT returns from the function it stands in. The
    // loop in the calling test then still goes on to the other filtering mode.
    void checkGlb();
    void checkStl();
};

TEST_F(MeshExport, GlbLoadsWithTheViewersVerticesNormalsAndTriangles) {
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "linear filtering" : "nearest filtering");
        settings.filterBilinearily = linear;
        checkGlb();
    }
}

void MeshExport::checkGlb() {
    const std::string path = folder.file("terrain.glb");
    ExportMesh(path, map.view(), settings);

    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    ASSERT_TRUE(loader.LoadBinaryFromFile(&model, &error, &warning, path)) << error;
    // The counts are asserted, not just expected, since element 0 is read right after.
    ASSERT_EQ(model.meshes.size(), 1u);
    ASSERT_EQ(model.meshes[0].primitives.size(), 1u);
    const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
    EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);

    const int n = map.size;
    const size_t vertexCount = size_t(n + 1) * (n + 1);
    const int positions = primitive.attributes.at("POSITION");
    const int normals = primitive.attributes.at("NORMAL");
    const int coordinates = primitive.attributes.at("TEXCOORD_0");
    for (int accessor : {positions, normals, coordinates}) {
        EXPECT_EQ(model.accessors[size_t(accessor)].count, vertexCount);
    }
    // Two triangles a cell make 6 indices: n = 4 gives 25 shared vertices and 96 indices. The
    // loops below rely on these counts to stay inside the buffers.
    ASSERT_EQ(model.accessors[size_t(primitive.indices)].count, size_t(6) * n * n);
    EXPECT_EQ(model.accessors[size_t(primitive.indices)].componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);

    const auto [lowest, highest] = RaisedRange(map, settings);
    const tinygltf::Accessor& bounds = model.accessors[size_t(positions)];
    // tinygltf keeps the bounds as doubles; narrowing them to float allows an exact comparison
    // with the float positions.
    auto asFloats = [](const std::vector<double>& values) {
        return std::vector<float>(values.begin(), values.end());
    };
    EXPECT_EQ(asFloats(bounds.minValues), (std::vector<float>{-256.0f, lowest, -256.0f}));
    EXPECT_EQ(asFloats(bounds.maxValues), (std::vector<float>{256.0f, highest, 256.0f}));

    const auto* position = AccessorData<glm::vec3>(model, positions);
    const auto* normal = AccessorData<glm::vec3>(model, normals);
    const auto* coordinate = AccessorData<glm::vec2>(model, coordinates);
    size_t onWater = 0;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            const size_t v = size_t(i) * (n + 1) + j;
            ASSERT_EQ(position[v], ViewerVertex(map, settings, i, j)) << i << ", " << j;
            ASSERT_NEAR(glm::length(normal[v]), 1.0f, 1e-5f);
            ASSERT_GT(normal[v].y, 0.0f);
            ASSERT_EQ(coordinate[v], glm::vec2(float(j) / n, float(i) / n));
            // A normal pointing exactly up marks a vertex whose surroundings are flat, which the
            // noisy terrain has where water covers it. The counts below demand some such vertices
            // but not all, so both kinds are exercised.
            onWater += normal[v] == glm::vec3(0.0f, 1.0f, 0.0f) ? 1 : 0;
        }
    }
    EXPECT_GT(onWater, 0u);
    EXPECT_LT(onWater, vertexCount);

    // Every triangle faces up (counter-clockwise seen from above) and covers half a cell.
    const auto* index = AccessorData<uint32_t>(model, primitive.indices);
    const float halfCell = 0.5f * (512.0f / n) * (512.0f / n);
    for (size_t t = 0; t < size_t(2) * n * n; ++t) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(index[3 * t + k], vertexCount);
        }
        glm::vec3 a = position[index[3 * t]], b = position[index[3 * t + 1]], c = position[index[3 * t + 2]];
        // With the heights dropped, the cross product has only a y part, twice the signed area.
        // For a cell side of 8, corners (0, 0), (0, 8), (8, 0) in x and z give 64, so 32 after
        // halving; a reversed triangle would give -32.
        a.y = b.y = c.y = 0.0f;
        const glm::vec3 up = glm::cross(b - a, c - a);
        ASSERT_NEAR(up.y / 2.0f, halfCell, 1e-3f) << "triangle " << t;
    }
}

// A binary STL file read back: its header and facets (normal, three corners).
struct StlFile {
    std::string header;
    std::vector<std::array<glm::vec3, 4>> facets;
};

// Binary STL is an 80-byte header, a 4-byte facet count, then 50 bytes a facet. A file that can't
// be opened reads as empty and fails the length check. The count and floats are copied as they
// lie, which needs a little-endian host.
StlFile ReadStl(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    StlFile stl;
    if (bytes.size() < 84) {
        ADD_FAILURE() << "no STL header";
        return stl;
    }
    stl.header.assign(bytes.data(), 80);
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, 4);
    EXPECT_EQ(bytes.size(), 84 + 50 * size_t(count));
    // The stored count is capped by what the file holds, so a wrong count fails the expectation
    // above without reading past the end.
    stl.facets.resize(std::min<size_t>(count, (bytes.size() - 84) / 50));
    for (size_t f = 0; f < stl.facets.size(); ++f) {
        // Twelve floats are 48 bytes; the facet's last two are its attribute field, skipped by the
        // step of 50.
        std::memcpy(stl.facets[f].data(), bytes.data() + 84 + 50 * f, 48);
    }
    return stl;
}

using Corner = std::tuple<float, float, float>;
// A tuple has the ordering std::map needs, which glm::vec3 lacks. Corners match only when their
// coordinates are equal, so even a tiny gap between neighbours shows up as an open edge.
Corner Key(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}

TEST_F(MeshExport, StlIsAClosedOutwardFacingSolidOfTheRaisedTerrain) {
    for (bool linear : {false, true}) {
        SCOPED_TRACE(linear ? "linear filtering" : "nearest filtering");
        settings.filterBilinearily = linear;
        checkStl();
    }
}

void MeshExport::checkStl() {
    const std::string path = folder.file("terrain.stl");
    ExportMesh(path, map.view(), settings);
    const StlFile stl = ReadStl(path);
    EXPECT_NE(stl.header.rfind("solid", 0), 0u) << "a binary header must not read as text STL";
    const size_t n = map.size;
    // The terrain takes 2n² facets, the walls and base 12n: for n = 4, 32 + 48 = 80.
    ASSERT_EQ(stl.facets.size(), 2 * n * n + 12 * n);
    ASSERT_EQ(StlFacetCount(n), stl.facets.size());

    glm::vec3 lowest(1e9f), highest(-1e9f);
    std::map<std::pair<Corner, Corner>, int> edges;
    double volume = 0.0;
    for (const auto& [normal, a, b, c] : stl.facets) {
        const glm::vec3 winding = glm::cross(b - a, c - a);
        // A facet without area has no direction, and normalizing its zero vector below would
        // divide by zero.
        ASSERT_GT(glm::length(winding), 0.0f);
        ASSERT_NEAR(glm::dot(normal, glm::normalize(winding)), 1.0f, 1e-4f);
        for (const glm::vec3& corner : {a, b, c}) {
            lowest = glm::min(lowest, corner);
            highest = glm::max(highest, corner);
        }
        ++edges[{Key(a), Key(b)}];
        ++edges[{Key(b), Key(c)}];
        ++edges[{Key(c), Key(a)}];
        // Each facet adds the signed volume of the tetrahedron it spans with the origin. Over a
        // closed surface the parts outside cancel, leaving the enclosed volume.
        volume += glm::dot(glm::dvec3(a), glm::cross(glm::dvec3(b), glm::dvec3(c))) / 6.0;
    }
    // Closed and consistently wound: every edge once each way.
    for (const auto& [edge, count] : edges) {
        // Facets a, b, c and b, a, d share an edge as a-b and b-a. Were one of them flipped, a-b
        // would be counted twice and b-a missing.
        ASSERT_EQ(count, 1);
        ASSERT_EQ(edges.count({edge.second, edge.first}), 1u);
    }

    const auto [lowestSurface, highestSurface] = RaisedRange(map, settings);
    const float base = lowestSurface - kStlBaseThickness;
    EXPECT_EQ(lowest, glm::vec3(-256.0f, base, -256.0f));
    EXPECT_EQ(highest, glm::vec3(256.0f, highestSurface, 256.0f));

    // The enclosed volume is the surface's prisms down to the base: positive only when facing out.
    double prisms = 0.0;
    const double halfCell = 0.5 * (512.0 / n) * (512.0 / n);
    for (int i = 0; i < int(n); ++i) {
        for (int j = 0; j < int(n); ++j) {
            auto y = [&](int di, int dj) {
                return double(ViewerVertex(map, settings, i + di, j + dj).y) - base;
            };
            // A prism's volume is its ground area times the mean of its three heights. The split
            // runs along the diagonal from (0, 1) to (1, 0); the other diagonal would give a
            // different volume on uneven ground.
            prisms += halfCell * (y(0, 0) + y(1, 0) + y(0, 1)) / 3.0 +
                      halfCell * (y(0, 1) + y(1, 0) + y(1, 1)) / 3.0;
        }
    }
    EXPECT_NEAR(volume, prisms, prisms * 1e-5);
}

} // namespace

// A .glb's length is 32 bits: the largest map's mesh fits (3.76 GB), one a little larger is refused
// by name before a byte is written.
TEST(GlbLimit, TheLargestMapFitsAndALargerMeshIsRefusedByName) {
    // With 32 bytes a vertex and 4 an index, 8192 cells a side take 3,758,620,704 bytes, and 9000
    // take 4,536,576,032, past the 4,294,967,296 of 4 GiB.
    auto counts = [](uint64_t cells) { return std::pair{(cells + 1) * (cells + 1), 6 * cells * cells}; };
    const auto [vertices, indices] = counts(8192);
    EXPECT_NO_THROW(RefuseGlbOverItsLimit("largest.glb", vertices, indices));
    const auto [moreVertices, moreIndices] = counts(9000);
    try {
        RefuseGlbOverItsLimit("larger.glb", moreVertices, moreIndices);
        FAIL() << "a mesh over 4 GiB was let through";
    } catch (const ExportError& error) {
        EXPECT_THAT(error.what(), testing::StartsWith("Can't write larger.glb: the mesh takes "));
        EXPECT_THAT(error.what(), testing::HasSubstr("more than the 4 GiB a .glb file can hold"));
    }
}
