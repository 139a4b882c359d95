#pragma once
// A world's finished tiles as one map the viewer can open: a square of tiles (one tile, or the whole
// world) whose cells are averaged in blocks down to a side of at most maxSide, a power of two. The
// tiles' shared last row and column are left out, so the map's side is the tiles' cells, reduced.
#include "terrain/VerifiedSamples.h"
#include "terrain/WorldLayout.h"

// tilesAcross tiles from first to the right and down; throws WorldError naming a tile that is
// missing or damaged.
SampleBlock WorldOverview(const WorldLayout& layout, TilePosition first, uint32_t tilesAcross,
                          uint32_t maxSide);
