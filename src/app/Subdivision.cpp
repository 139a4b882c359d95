#include "Subdivision.h"

#include "Random.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The noise of one sample is (g * f) / 2^(e * h) in float. Deviates are drawn a row at a time, in
// visiting order, so the averaging loops stay free of calls; the powers are computed once per run.
class NoiseRow {
  public:
    NoiseRow(float f, int32_t* seed) : f(f), seed(seed), noise(kMaxHeightMapSize / 2) {}

    // Noise of the next count samples; element k belongs to the k-th sample of the row.
    const float* draw(int count, float power) {
        float* row = noise.data();
        for (int k = 0; k < count; k++)
            row[k] = gasdev(seed);
        for (int k = 0; k < count; k++)
            row[k] = (row[k] * f) / power;
        return row;
    }

  private:
    float f;
    int32_t* seed;
    std::vector<float> noise;
};

struct NoisePowers {
    float diagonal;
    float edge;
};

inline float Displaced(double average, float noise) {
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

// In every row of a pass the samples sit in every other column, so sample c has noise[c / 2].

// Odd row, odd column: the diagonal neighbours up-left, down-left, up-right, down-right.
void DiamondPass(float* map, int n, NoiseRow& noiseRow, float power) {
    for (int r = 1; r < n - 1; r += 2) {
        const float* up = map + (r - 1) * n;
        const float* down = map + (r + 1) * n;
        float* row = map + r * n;
        const float* noise = noiseRow.draw(n / 2, power);
        for (int c = 1; c < n - 1; c += 2)
            row[c] = Displaced(((((double)up[c - 1] + down[c - 1]) + up[c + 1]) + down[c + 1]) / 4.0,
                               noise[c / 2]);
        row[n - 1] = Displaced(((double)up[n - 2] + down[n - 2]) / 2.0, noise[n / 2 - 1]);
    }
    const float* up = map + (n - 2) * n;
    float* row = map + (n - 1) * n;
    const float* noise = noiseRow.draw(n / 2, power);
    for (int c = 1; c < n - 1; c += 2)
        row[c] = Displaced(((double)up[c - 1] + up[c + 1]) / 2.0, noise[c / 2]);
    row[n - 1] = Displaced((double)up[n - 2], noise[n / 2 - 1]);
}

// Even row, odd column: the neighbours up, down, left, right (up missing in row 0, right in the last
// column).
void EvenRowEdgePass(float* map, int n, NoiseRow& noiseRow, float power) {
    const float* down = map + n;
    float* row = map;
    const float* noise = noiseRow.draw(n / 2, power);
    for (int c = 1; c < n - 1; c += 2)
        row[c] = Displaced((((double)down[c] + row[c - 1]) + row[c + 1]) / 3.0, noise[c / 2]);
    row[n - 1] = Displaced(((double)down[n - 1] + row[n - 2]) / 2.0, noise[n / 2 - 1]);
    for (int r = 2; r < n; r += 2) {
        const float* up = map + (r - 1) * n;
        down = map + (r + 1) * n;
        row = map + r * n;
        noise = noiseRow.draw(n / 2, power);
        for (int c = 1; c < n - 1; c += 2)
            row[c] = Displaced(((((double)up[c] + down[c]) + row[c - 1]) + row[c + 1]) / 4.0, noise[c / 2]);
        row[n - 1] = Displaced((((double)up[n - 1] + down[n - 1]) + row[n - 2]) / 3.0, noise[n / 2 - 1]);
    }
}

// Odd row, even column: the neighbours up, down, left, right (left missing in column 0, down in the
// last row).
void OddRowEdgePass(float* map, int n, NoiseRow& noiseRow, float power) {
    for (int r = 1; r < n - 1; r += 2) {
        const float* up = map + (r - 1) * n;
        const float* down = map + (r + 1) * n;
        float* row = map + r * n;
        const float* noise = noiseRow.draw(n / 2, power);
        row[0] = Displaced((((double)up[0] + down[0]) + row[1]) / 3.0, noise[0]);
        for (int c = 2; c < n; c += 2)
            row[c] = Displaced(((((double)up[c] + down[c]) + row[c - 1]) + row[c + 1]) / 4.0, noise[c / 2]);
    }
    const float* up = map + (n - 2) * n;
    float* row = map + (n - 1) * n;
    const float* noise = noiseRow.draw(n / 2, power);
    row[0] = Displaced(((double)up[0] + row[1]) / 2.0, noise[0]);
    for (int c = 2; c < n; c += 2)
        row[c] = Displaced((((double)up[c] + row[c - 1]) + row[c + 1]) / 3.0, noise[c / 2]);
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
    const NoisePowers powers{powf(2.0f, static_cast<float>(2 * steps - 1) * h),
                             powf(2.0f, static_cast<float>(2 * steps) * h)};
    NoiseRow noiseRow(f, seed);

    SubdividedHeightMap result{source, sourceSize};
    std::vector<float> old;
    for (int step = 1; step <= steps; step++) {
        const int s = result.size;
        const int n = 2 * s;
        old.swap(result.samples);
        result.samples.resize(size_t(n) * n);
        result.size = static_cast<uint16_t>(n);
        CopyToEvenSamples(old, s, result.samples);
        DiamondPass(result.samples.data(), n, noiseRow, powers.diagonal);
        EvenRowEdgePass(result.samples.data(), n, noiseRow, powers.edge);
        OddRowEdgePass(result.samples.data(), n, noiseRow, powers.edge);
    }
    return result;
}
