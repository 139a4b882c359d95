#pragma once
// View-frustum culling of octree nodes and the box outline of the octree overlay.
#include "engine/OctreeFile.h"
#include "engine/Types.h"

#include <cstdint>
#include <span>
#include <vector>

// Left, right, bottom, top, near, far; (a, b, c, d) with a·x + b·y + c·z + d >= 0 on the inner side.
// Not normalised: only the sign is used. Rewritten by every culled draw.
extern float frustum[6][4];
// Fill level of the visible-node list while one traversal runs.
extern uint16_t _visibleNodeStackTop;

// The six planes of clip = projection × modelview × p, in the coordinates modelview takes,
// for clip-space depth from -1 to 1.
void ExtractFrustumPlanes(const matrix44f& modelview, const matrix44f& projection, float planes[6][4]);

// Box centred on (x, y, z) with half-sizes ex, ey, ez: 1 inside, 0 outside, -1 intersecting.
// A corner whose plane value is not a number counts as inside.
int8_t AABoxInFrustum(const float planes[6][4], float x, float y, float z, float ex, float ey, float ez);

// Appends to list, at _visibleNodeStackTop, the nodes of the subtree at nodeIndex to draw.
void vfcTestOctreeNode(octree_struct* octree, uint16_t* list, uint32_t nodeIndex);

// The culling of one draw: the frustum of modelview and the current projection into `frustum`, then
// the traversal into list (resized to the mesh's node count). Returns the nodes to draw, in order;
// what reads the culling's result takes this list, not the globals.
std::span<const uint16_t> CullOctree(octree_struct* octree, const matrix44f& modelview,
                                     std::vector<uint16_t>& list);

// The 12 edges of the box (x0, y0, z0)-(x1, y1, z1) as 24 vertices inside an open GL_LINES.
void RenderAABB(float x0, float y0, float z0, float x1, float y1, float z1);
