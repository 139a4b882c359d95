#pragma once
// Small octree meshes made by the tests themselves.
#include "engine/OctreeFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A node with the box centred on origin with half-sizes extent; children all 0xffff unless given.
octree_node MakeOctreeNode(uint32_t firstFace, uint32_t faceCount, std::array<float, 3> origin,
                           std::array<float, 3> extent, std::vector<uint16_t> children = {});

// Two-by-two cells on x, z in [-1, 1] at y = 0: 9 vertices, 8 triangles. The root has the four
// quadrants (2 triangles each) as children 1 to 4 and four empty nodes as children 5 to 8.
OctreeContents QuadrantMesh(uint32_t magic = kOctreeUntexturedMagic);

// One leaf of faceCount triangles over vertexCount vertices; triangle t uses vertices
// t, vertexCount - 1 and (t * 7) mod vertexCount.
OctreeContents LeafMesh(uint32_t vertexCount, uint32_t faceCount);

// Bytes of a bzip2 stream holding data.
std::vector<uint8_t> Bzip2Compress(const std::vector<uint8_t>& data);

// Writes bytes as the resource "name.type" into the current resource folder of the test platform.
void WriteResource(const std::string& name, const std::string& type, const std::vector<uint8_t>& bytes);
