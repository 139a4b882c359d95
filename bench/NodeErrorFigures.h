#pragma once
// Why a level of detail can or cannot coarsen a map at a pixel bound: per level of the node
// quadtree, how large the node errors are against the level's cells, and how large a cell looks
// from the current pose.
#include <benchmark/benchmark.h>

#include <string>

class FractalTerrain;

// From the last frame's pose and the terrain's bound, figures of the terrain's map named map:
// "lod_cell_px_<map>_near" and "_far", the screen size of one full-detail cell at the nearest and the
// farthest ground drawn; per level l >= 1, "lod_error_per_cell_<map>_l<l>_{p50,p90,p99,max}", the
// spread over the level's nodes of the node error (world units, at the terrain's scale and water)
// over the level's cell side, and "..._coarsens_far", the largest such ratio a node may have to be
// drawn at that level at the farthest ground drawn.
void RecordLodCoarsening(benchmark::State& state, const FractalTerrain& terrain, const std::string& map);
