/*
 * Writes a triangle mesh as one .glb: a header, a JSON chunk that describes the arrays, and a
 * binary chunk that holds them. Both public writers reduce their mesh to a Layout of two counts,
 * from which the JSON offsets, the stated lengths and the size limit are all computed. WriteGlb
 * then writes the container and calls back for the arrays. The callback has to write exactly the
 * bytes and the order that Layout promises, since the lengths stand in the file before the data
 * does.
 */
#include "terrain/GlbExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"
#include "terrain/TerrainSurface.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kGlbMagic = 0x46546c67;      // "glTF"
constexpr uint32_t kJsonChunkType = 0x4e4f534a; // "JSON"
constexpr uint32_t kBinChunkType = 0x004e4942;  // "BIN\0"

// Nine significant digits bring a float back unchanged when read, so the bounds in the JSON equal
// the extreme positions in the binary chunk.
std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string Vector(const glm::vec3& v) {
    return "[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "]";
}

// Sizes of the four arrays, from which every offset and length in the file follows. A vertex takes
// 12 + 12 + 8 bytes and an index 4, so 9 vertices and 24 indices make 288 + 96 = 384 bytes. The
// total is a multiple of 4 whatever the counts, which is why the binary chunk needs no padding.
struct Layout {
    uint64_t vertices;
    uint64_t indices;
    size_t positionBytes() const { return vertices * 12; }
    size_t normalBytes() const { return vertices * 12; }
    size_t coordinateBytes() const { return vertices * 8; }
    size_t indexBytes() const { return indices * 4; }
    size_t total() const { return positionBytes() + normalBytes() + coordinateBytes() + indexBytes(); }
};

// The header, the two chunk headers and the JSON chunk, with room to spare.
constexpr uint64_t kContainerRoom = 4096;

std::string View(size_t offset, size_t length, int target) {
    return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
           ",\"byteLength\":" + std::to_string(length) + ",\"target\":" + std::to_string(target) + "}";
}

// Each array starts where the one before it ends. With 9 vertices and 24 indices, the normals
// start at 108, the coordinates at 216 and the indices at 288. The accessor numbers in the
// primitive follow the order of the accessors list, and that in turn the order of bufferViews, so
// the lists must change together. The text has to stay within kContainerRoom along with 28 bytes
// of headers, or the size check would count too little.
std::string Json(const glm::vec3& lowest, const glm::vec3& highest, const Layout& layout) {
    const std::string count = std::to_string(layout.vertices);
    const size_t normals = layout.positionBytes();
    const size_t coordinates = normals + layout.normalBytes();
    const size_t indices = coordinates + layout.coordinateBytes();
    return "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Hillscape\"},\"scene\":0,"
           "\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"name\":\"terrain\"}],"
           "\"meshes\":[{\"name\":\"terrain\",\"primitives\":[{\"attributes\":"
           "{\"POSITION\":0,\"NORMAL\":1,\"TEXCOORD_0\":2},\"indices\":3,\"mode\":4}]}],"
           "\"accessors\":["
           "{\"bufferView\":0,\"componentType\":5126,\"count\":" +
           count + ",\"type\":\"VEC3\",\"min\":" + Vector(lowest) + ",\"max\":" + Vector(highest) +
           "},"
           "{\"bufferView\":1,\"componentType\":5126,\"count\":" +
           count +
           ",\"type\":\"VEC3\"},"
           "{\"bufferView\":2,\"componentType\":5126,\"count\":" +
           count +
           ",\"type\":\"VEC2\"},"
           "{\"bufferView\":3,\"componentType\":5125,\"count\":" +
           std::to_string(layout.indices) +
           ",\"type\":\"SCALAR\"}],"
           "\"bufferViews\":[" +
           View(0, layout.positionBytes(), 34962) + "," + View(normals, layout.normalBytes(), 34962) + "," +
           View(coordinates, layout.coordinateBytes(), 34962) + "," +
           View(indices, layout.indexBytes(), 34963) +
           "],\"buffers\":[{\"byteLength\":" + std::to_string(layout.total()) + "}]}";
}

void WriteWords(AtomicFile& file, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
        file.write(&word, sizeof word); // glb is little-endian, as this machine
    }
}

// Builds one row at a time, so the whole array is never held in memory. Vertices are matched
// across arrays by their index, so this order, i outside and j inside, has to be that of the
// surface's positions.
void WriteCoordinates(AtomicFile& file, const TerrainSurface& surface) {
    std::vector<glm::vec2> row(surface.verticesPerSide());
    for (uint32_t i = 0; i < surface.verticesPerSide(); ++i) {
        for (uint32_t j = 0; j < surface.verticesPerSide(); ++j) {
            row[j] = surface.textureCoordinate(i, j);
        }
        file.write(row.data(), row.size() * sizeof(glm::vec2));
    }
}

void WriteIndices(AtomicFile& file, const TerrainSurface& surface) {
    std::vector<uint32_t> row;
    row.reserve(size_t{6} * surface.cellsPerSide());
    for (uint32_t i = 0; i < surface.cellsPerSide(); ++i) {
        // Clearing keeps the reserved room for six indices a cell, so later rows allocate nothing.
        row.clear();
        for (uint32_t j = 0; j < surface.cellsPerSide(); ++j) {
            const std::array<uint32_t, 6> cell = surface.cellTriangles(i, j);
            row.insert(row.end(), cell.begin(), cell.end());
        }
        file.write(row.data(), row.size() * sizeof(uint32_t));
    }
}

// The container around the binary chunk that writeBinary writes: layout.total() bytes in the order
// positions, normals, texture coordinates, indices.
template <class WriteBinary>
void WriteGlb(const std::string& path, const glm::vec3& lowest, const glm::vec3& highest,
              const Layout& layout, WriteBinary writeBinary) {
    std::string json = Json(lowest, highest, layout);
    // A text of 701 bytes gets 3 spaces and becomes 704; one of 704 gets none, thanks to the outer
    // remainder. The padding comes before the length is taken, because the chunk length counts the
    // spaces.
    json.append((4 - json.size() % 4) % 4, ' '); // chunks are 4-byte aligned; JSON pads with spaces
    const size_t length = 12 + 8 + json.size() + 8 + layout.total();
    // Checked before AtomicFile is made and before the lengths are cut to 32 bits below.
    RefuseGlbOverItsLimit(path, layout.vertices, layout.indices);

    AtomicFile file(path);
    WriteWords(file, {kGlbMagic, 2, static_cast<uint32_t>(length)});
    WriteWords(file, {static_cast<uint32_t>(json.size()), kJsonChunkType});
    file.write(json.data(), json.size());
    WriteWords(file, {static_cast<uint32_t>(layout.total()), kBinChunkType});
    writeBinary(file);
    file.commit();
}

} // namespace

// Adds the arrays and the container room in 64 bits, so a total past the limit is seen rather than
// wrapped. The message gives the size of the arrays alone.
void RefuseGlbOverItsLimit(const std::string& path, uint64_t vertices, uint64_t indices) {
    const Layout layout{vertices, indices};
    const uint64_t bytes = kContainerRoom + layout.total();
    if (bytes > std::numeric_limits<uint32_t>::max()) {
        throw ExportError("Can't write " + path + ": the mesh takes " + std::to_string(layout.total()) +
                          " bytes, more than the 4 GiB a .glb file can hold");
    }
}

void WriteTerrainGlb(const std::string& path, const HeightMapView& map, const MeshSettings& settings) {
    // Before the surface is made: it takes as much memory as the file.
    const uint64_t cells = map.size;
    // A map of n samples a side is counted as n cells a side, hence n + 1 vertices and two
    // triangles, six indices, a cell. For n = 2 that is 9 vertices and 24 indices. WriteGlb
    // repeats the check with the surface's own counts.
    RefuseGlbOverItsLimit(path, (cells + 1) * (cells + 1), 6 * cells * cells);
    const TerrainSurface surface(map, settings);
    const Layout layout{surface.vertexCount(), 3 * surface.triangleCount()};
    WriteGlb(path, surface.lowest(), surface.highest(), layout, [&](AtomicFile& file) {
        file.write(surface.positions().data(), layout.positionBytes());
        file.write(surface.normals().data(), layout.normalBytes());
        WriteCoordinates(file, surface);
        WriteIndices(file, surface);
    });
}

// The counts come from positions and indices alone, so normals and coordinates must hold one entry
// for each position, or the writes below would read past their ends.
void WriteMeshPieceGlb(const std::string& path, const MeshPiece& piece) {
    const Layout layout{piece.positions.size(), piece.indices.size()};
    WriteGlb(path, piece.lowest, piece.highest, layout, [&](AtomicFile& file) {
        file.write(piece.positions.data(), layout.positionBytes());
        file.write(piece.normals.data(), layout.normalBytes());
        file.write(piece.coordinates.data(), layout.coordinateBytes());
        file.write(piece.indices.data(), layout.indexBytes());
    });
}
