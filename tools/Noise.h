#pragma once
// Deterministic gradient noise that wraps around, so that pictures and textures made from it tile
// seamlessly. Tile coordinates u, v run over [0, 1) for one tile.
#include <cstdint>

struct FractalParameters {
    int frequency = 4; // lattice cells per tile in the first octave; doubles every octave
    int octaves = 6;
    float gain = 0.5f; // amplitude factor from one octave to the next
    uint32_t seed = 1;
};

// Gradient noise at lattice coordinates (x, y), repeating every `period` cells; about [-1, 1].
float GradientNoise(float x, float y, int period, uint32_t seed);

// Sum of octaves of gradient noise, normalised to about [-1, 1].
float FractalNoise(float u, float v, const FractalParameters& parameters);

// Ridged multifractal: sharp crests where the noise crosses zero, rougher detail on high ground,
// smooth valleys; about [0, 1].
float RidgedNoise(float u, float v, const FractalParameters& parameters);

// Hash of a lattice point, uniform over 32 bits.
uint32_t LatticeHash(int x, int y, uint32_t seed);

float Smoothstep(float edge0, float edge1, float x);
