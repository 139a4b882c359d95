#pragma once
// The parts of a terrain frame that the benchmarks draw themselves, as the scene and the grid
// drawing have them: the clear, the camera and the lights, then the mode's grid program with the
// sliders' values and the grid's material.
class FractalTerrain;
class Octree;

void BeginGridFrame(const FractalTerrain& terrain, const Octree& material);
