#include "terrain/Subdivision.h"

#include "terrain/Random.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The noise of one sample is (g * f) / 2^(e * h) in float; the power is computed once per run.
class Noise {
  public:
    Noise(float f, float power, int32_t* seed) : f(f), power(power), seed(seed) {}
    float next() const { return (gasdev(seed) * f) / power; }

  private:
    float f;
    float power;
    int32_t* seed;
};

// Every sample draws its deviate before its neighbours are read, so no sum waits on the stack across
// the call and the averaging overlaps the generator's work.
// Averages of two and four neighbours multiply by 0.5 and 0.25: exact, so the same as dividing.
inline float Displaced(float noise, double average) {
    return static_cast<float>(average + static_cast<double>(noise));
}

void CopyToEvenSamples(const std::vector<float>& old, int s, std::vector<float>& map) {
    const int n = 2 * s;
    for (int r = 0; r < s; r++) {
        const float* from = old.data() + r * s;
        float* to = map.data() + 2 * r * n;
        for (int c = 0; c < s; c++)
            to[2 * c] = from[c];
    }
}

// Odd row, odd column: the diagonal neighbours up-left, down-left, up-right, down-right.
void DiamondPass(float* map, int n, const Noise& noise) {
    for (int r = 1; r < n - 1; r += 2) {
        const float* up = map + (r - 1) * n;
        const float* down = map + (r + 1) * n;
        float* row = map + r * n;
        for (int c = 1; c < n - 1; c += 2) {
            const float sampleNoise = noise.next();
            row[c] = Displaced(sampleNoise,
                               ((((double)up[c - 1] + down[c - 1]) + up[c + 1]) + down[c + 1]) * 0.25);
        }
        const float edgeNoise = noise.next();
        row[n - 1] = Displaced(edgeNoise, ((double)up[n - 2] + down[n - 2]) * 0.5);
    }
    const float* up = map + (n - 2) * n;
    float* row = map + (n - 1) * n;
    for (int c = 1; c < n - 1; c += 2) {
        const float sampleNoise = noise.next();
        row[c] = Displaced(sampleNoise, ((double)up[c - 1] + up[c + 1]) * 0.5);
    }
    const float cornerNoise = noise.next();
    row[n - 1] = Displaced(cornerNoise, (double)up[n - 2]);
}

// Even row, odd column: the neighbours up, down, left, right (up missing in row 0, right in the last
// column).
void EvenRowEdgePass(float* map, int n, const Noise& noise) {
    const float* down = map + n;
    float* row = map;
    for (int c = 1; c < n - 1; c += 2) {
        const float sampleNoise = noise.next();
        row[c] = Displaced(sampleNoise, (((double)down[c] + row[c - 1]) + row[c + 1]) / 3.0);
    }
    const float cornerNoise = noise.next();
    row[n - 1] = Displaced(cornerNoise, ((double)down[n - 1] + row[n - 2]) * 0.5);
    for (int r = 2; r < n; r += 2) {
        const float* up = map + (r - 1) * n;
        down = map + (r + 1) * n;
        row = map + r * n;
        for (int c = 1; c < n - 1; c += 2) {
            const float sampleNoise = noise.next();
            row[c] = Displaced(sampleNoise, ((((double)up[c] + down[c]) + row[c - 1]) + row[c + 1]) * 0.25);
        }
        const float edgeNoise = noise.next();
        row[n - 1] = Displaced(edgeNoise, (((double)up[n - 1] + down[n - 1]) + row[n - 2]) / 3.0);
    }
}

// Odd row, even column: the neighbours up, down, left, right (left missing in column 0, down in the
// last row).
void OddRowEdgePass(float* map, int n, const Noise& noise) {
    for (int r = 1; r < n - 1; r += 2) {
        const float* up = map + (r - 1) * n;
        const float* down = map + (r + 1) * n;
        float* row = map + r * n;
        const float edgeNoise = noise.next();
        row[0] = Displaced(edgeNoise, (((double)up[0] + down[0]) + row[1]) / 3.0);
        for (int c = 2; c < n; c += 2) {
            const float sampleNoise = noise.next();
            row[c] = Displaced(sampleNoise, ((((double)up[c] + down[c]) + row[c - 1]) + row[c + 1]) * 0.25);
        }
    }
    const float* up = map + (n - 2) * n;
    float* row = map + (n - 1) * n;
    const float cornerNoise = noise.next();
    row[0] = Displaced(cornerNoise, ((double)up[0] + row[1]) * 0.5);
    for (int c = 2; c < n; c += 2) {
        const float sampleNoise = noise.next();
        row[c] = Displaced(sampleNoise, (((double)up[c] + row[c - 1]) + row[c + 1]) / 3.0);
    }
}

void CheckArguments(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps) {
    if (sourceSize == 0 || source.size() != size_t(sourceSize) * sourceSize)
        throw std::invalid_argument("subdivision source holds " + std::to_string(source.size()) +
                                    " samples, not " + std::to_string(sourceSize) + " squared");
    if (steps > 10 || (sourceSize << steps) > kMaxHeightMapSize)
        throw std::invalid_argument("subdividing " + std::to_string(sourceSize) + " samples " +
                                    std::to_string(steps) + " times exceeds " +
                                    std::to_string(kMaxHeightMapSize));
}

} // namespace

SubdividedHeightMap SubdivideHeightMap(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps,
                                       float h, float f, int32_t* seed) {
    CheckArguments(source, sourceSize, steps);
    // Every step uses the same two powers: only the total step count makes the noise smaller.
    const Noise diagonal(f, powf(2.0f, static_cast<float>(2 * steps - 1) * h), seed);
    const Noise edge(f, powf(2.0f, static_cast<float>(2 * steps) * h), seed);

    SubdividedHeightMap result{source, sourceSize};
    std::vector<float> old;
    for (int step = 1; step <= steps; step++) {
        const int s = result.size;
        const int n = 2 * s;
        old.swap(result.samples);
        result.samples.resize(size_t(n) * n);
        result.size = static_cast<uint16_t>(n);
        CopyToEvenSamples(old, s, result.samples);
        DiamondPass(result.samples.data(), n, diagonal);
        EvenRowEdgePass(result.samples.data(), n, edge);
        OddRowEdgePass(result.samples.data(), n, edge);
    }
    return result;
}
