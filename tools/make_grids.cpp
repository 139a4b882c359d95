// Writes the flat grid meshes grid_16 ... grid_1024 as octree files into the folder given.
// Grid N has N x N cells over x, z in [-256, 256] at y = 0; vertex (row i, column j) sits at
// x = -256 + j * 512 / N, z = -256 + i * 512 / N, which is the height texel (row i, column j).
#include "engine/OctreeFile.h"
#include "terrain/WorldLimits.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
// Cells per side of a leaf: 32 x 32 cells are 2048 triangles.
constexpr uint32_t kLeafCells = 32;

class GridBuilder {
  public:
    explicit GridBuilder(uint32_t side) : cells(side), cellSize(kGroundExtent / static_cast<float>(side)) {
        contents.magic = kOctreeUntexturedMagic;
        contents.vertexCount = (cells + 1) * (cells + 1);
        addVertices();
        contents.indices.reserve(size_t{6} * cells * cells);
        contents.nodes.reserve(NodeCount(cells));
        contents.nodes.push_back({});
        buildNode(0, 0, 0, cells);
    }

    OctreeContents contents;

  private:
    // One node per quadrant down to the leaves, plus four empty y-halves per inner node.
    static size_t NodeCount(uint32_t size) { return size <= kLeafCells ? 1 : 5 + 4 * NodeCount(size / 2); }

    void addVertices() {
        contents.vertices.reserve(size_t{6} * contents.vertexCount);
        for (uint32_t i = 0; i <= cells; ++i) {
            for (uint32_t j = 0; j <= cells; ++j) {
                contents.vertices.insert(contents.vertices.end(),
                                         {-kGroundHalfExtent + static_cast<float>(j) * cellSize, 0.0f,
                                          -kGroundHalfExtent + static_cast<float>(i) * cellSize, 0.0f, 1.0f,
                                          0.0f});
            }
        }
    }

    uint32_t vertex(uint32_t i, uint32_t j) const { return i * (cells + 1) + j; }

    // Two triangles per cell, counter-clockwise seen from +y.
    void addCells(uint32_t row, uint32_t column, uint32_t size) {
        for (uint32_t i = row; i < row + size; ++i) {
            for (uint32_t j = column; j < column + size; ++j) {
                contents.indices.insert(contents.indices.end(),
                                        {vertex(i, j), vertex(i + 1, j), vertex(i, j + 1), vertex(i, j + 1),
                                         vertex(i + 1, j), vertex(i + 1, j + 1)});
            }
        }
    }

    octree_node box(uint32_t row, uint32_t column, uint32_t size) const {
        float half = 0.5f * static_cast<float>(size) * cellSize;
        octree_node node{};
        node.aabbOriginX = -kGroundHalfExtent + static_cast<float>(column) * cellSize + half;
        node.aabbOriginZ = -kGroundHalfExtent + static_cast<float>(row) * cellSize + half;
        node.aabbExtentX = half;
        node.aabbExtentZ = half;
        for (int c = 0; c < 8; ++c) {
            (&node.childIndex1)[c] = kOctreeNoChild;
        }
        return node;
    }

    // Fills node n for the square of cells at (row, column); its triangles follow those already added.
    void buildNode(uint32_t n, uint32_t row, uint32_t column, uint32_t size) {
        octree_node node = box(row, column, size);
        node.firstFace = static_cast<uint32_t>(contents.indices.size() / 3);
        if (size <= kLeafCells) {
            addCells(row, column, size);
        } else {
            uint16_t first = static_cast<uint16_t>(contents.nodes.size());
            contents.nodes.resize(contents.nodes.size() + 8);
            uint32_t half = size / 2;
            for (uint32_t q = 0; q < 4; ++q) {
                uint32_t quadrantRow = row + (q / 2) * half;
                uint32_t quadrantColumn = column + (q % 2) * half;
                (&node.childIndex1)[q] = static_cast<uint16_t>(first + q);
                (&node.childIndex1)[q + 4] = static_cast<uint16_t>(first + q + 4);
                buildNode(first + q, quadrantRow, quadrantColumn, half);
                // The empty y-half beside the quadrant: same box, no triangles.
                contents.nodes[first + q + 4] = box(quadrantRow, quadrantColumn, half);
                contents.nodes[first + q + 4].firstFace = contents.nodes[first + q].firstFace;
            }
        }
        node.faceCount = static_cast<uint32_t>(contents.indices.size() / 3) - node.firstFace;
        contents.nodes[n] = node;
    }

    uint32_t cells;
    float cellSize;
};

bool WriteGrid(const std::filesystem::path& folder, uint32_t cells) {
    std::vector<uint8_t> image = EncodeOctree(GridBuilder(cells).contents);
    OctreeCheck check = ValidateOctree(image);
    std::string name = "grid_" + std::to_string(cells);
    if (!check.valid()) {
        std::fprintf(stderr, "make_grids: %s is broken: %s\n", name.c_str(), OctreeFaultText(check.fault));
        return false;
    }
    // Written beside the target and renamed, so an interrupted build leaves no half file.
    std::filesystem::path target = folder / (name + ".octree");
    std::filesystem::path partial = folder / (name + ".octree.partial");
    FILE* file = std::fopen(partial.c_str(), "wb");
    bool written = file != nullptr && std::fwrite(image.data(), 1, image.size(), file) == image.size();
    written = file != nullptr && std::fclose(file) == 0 && written;
    std::error_code error;
    if (written) {
        std::filesystem::rename(partial, target, error);
    }
    if (!written || error) {
        std::fprintf(stderr, "make_grids: cannot write %s\n", target.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_grids OUTPUT_FOLDER\n");
        return 2;
    }
    for (uint32_t cells = 16; cells <= 1024; cells *= 2) {
        if (!WriteGrid(argv[1], cells)) {
            return 1;
        }
    }
    return 0;
}
