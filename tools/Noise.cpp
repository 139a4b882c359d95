/*
 * Computes repeatable noise from hashed lattice points, with no tables or stored state.
 * GradientNoise blends the contributions of a cell's four corners, each given a direction by
 * LatticeHash. FractalNoise and RidgedNoise sum octaves of it and divide by the total amplitude.
 * Wrapping the corner coordinates before hashing makes opposite tile edges meet.
 */
#include "Noise.h"

#include <algorithm>
#include <cmath>

namespace {

// The remainder takes the sign of value, so negatives are shifted up: -1 with period 4 gives 3.
// The period must be positive.
int Wrap(int value, int period) {
    int r = value % period;
    return r < 0 ? r + period : r;
}

// Slope and curvature are zero at t = 0 and t = 1, which hides the seams between cells.
float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float GradientDot(int ix, int iy, int period, uint32_t seed, float dx, float dy) {
    // Unit gradients at evenly spread angles avoid the axis bias of the classic eight directions.
    float angle = static_cast<float>(LatticeHash(Wrap(ix, period), Wrap(iy, period), seed) & 0xffffu) *
                  (6.2831853f / 65536.0f);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

} // namespace

uint32_t LatticeHash(int x, int y, uint32_t seed) {
    uint32_t h =
        static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Returns 0 at every lattice point, where the offset to the nearest corner is zero and the other
// corners have no weight.
float GradientNoise(float x, float y, int period, uint32_t seed) {
    float fx = std::floor(x);
    float fy = std::floor(y);
    int ix = static_cast<int>(fx);
    int iy = static_cast<int>(fy);
    float dx = x - fx;
    float dy = y - fy;
    float n00 = GradientDot(ix, iy, period, seed, dx, dy);
    float n10 = GradientDot(ix + 1, iy, period, seed, dx - 1.0f, dy);
    float n01 = GradientDot(ix, iy + 1, period, seed, dx, dy - 1.0f);
    float n11 = GradientDot(ix + 1, iy + 1, period, seed, dx - 1.0f, dy - 1.0f);
    float sx = Fade(dx);
    float sy = Fade(dy);
    // 2D gradient noise peaks at about 0.71; scale it to about [-1, 1].
    return 1.41f * Lerp(Lerp(n00, n10, sx), Lerp(n01, n11, sx), sy);
}

float FractalNoise(float u, float v, const FractalParameters& parameters) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    int frequency = parameters.frequency;
    for (int octave = 0; octave < parameters.octaves; ++octave) {
        // Passing the frequency as the period too makes u = 0 and u = 1 hit the same lattice point
        // in each octave. At least one octave is needed, or the final division is 0 / 0.
        sum += amplitude * GradientNoise(u * frequency, v * frequency, frequency, parameters.seed + octave);
        total += amplitude;
        amplitude *= parameters.gain;
        frequency *= 2;
    }
    return sum / total;
}

float RidgedNoise(float u, float v, const FractalParameters& parameters) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    float weight = 1.0f;
    int frequency = parameters.frequency;
    for (int octave = 0; octave < parameters.octaves; ++octave) {
        float ridge = 1.0f - std::fabs(GradientNoise(u * frequency, v * frequency, frequency,
                                                     parameters.seed + octave));
        ridge *= ridge;
        // Each octave is weighted by the one before, so valleys stay smooth and crests get rough.
        float signal = ridge * weight;
        // A signal of 0.5 or more lets the next octave through in full; 0.2 gives it weight 0.4.
        weight = std::clamp(signal * 2.0f, 0.0f, 1.0f);
        sum += amplitude * signal;
        total += amplitude;
        amplitude *= parameters.gain;
        frequency *= 2;
    }
    return sum / total;
}

float Smoothstep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
