#include "terrain/Subdivision.h"

#include "terrain/Random.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

// A step works on compact maps: the old map O (s x s, the even-even samples of the new one) and the
// diagonal samples D (s x s, D(i, j) is new(2i + 1, 2j + 1)). Every neighbour of a new sample is an
// element of O or D at a fixed offset, so each row of a pass is one contiguous loop, and the new map
// is written once, two full rows at a time, by the square sub-passes. The deviates of a row are drawn
// first, in visiting order, and the row's averages are then added to them.
namespace {

// The noise of one sample is (g * f) / 2^(e * h) in float; the power is computed once per step.
class Noise {
  public:
    Noise(float factor, float divisor) : f(factor), power(divisor) {}
    float of(float deviate) const { return (deviate * f) / power; }

  private:
    float f;
    float power;
};

void DrawDeviates(float* row, int count, int32_t* seed) {
    for (int j = 0; j < count; j++)
        row[j] = gasdev(seed);
}

// Draws the deviates of one row whose samples go into `mapRow` (2 count floats): fetching that row
// into the cache meanwhile hides its misses behind the generator's work.
void DrawDeviates(float* row, int count, int32_t* seed, const float* mapRow) {
    for (int j = 0; j < count; j++) {
        if (j % 8 == 0)
            __builtin_prefetch(mapRow + 2 * j, 1);
        row[j] = gasdev(seed);
    }
}

// Replaces the deviates row[begin, end) by average(j) plus their noise. Averages of two and four
// neighbours multiply by 0.5 and 0.25: exact, so the same as dividing.
template <class Average>
inline void Displace(float* row, int begin, int end, const Noise& noise, Average average) {
    for (int j = begin; j < end; j++)
        row[j] = static_cast<float>(average(j) + static_cast<double>(noise.of(row[j])));
}

// Diagonal samples of row 2i + 1 from old rows i (up) and i + 1 (down, missing in the last row).
void DiamondRow(const float* up, const float* down, float* d, int s, const Noise& noise) {
    if (down != nullptr) {
        Displace(d, 0, s - 1, noise,
                 [&](int j) { return ((((double)up[j] + down[j]) + up[j + 1]) + down[j + 1]) * 0.25; });
        Displace(d, s - 1, s, noise, [&](int j) { return ((double)up[j] + down[j]) * 0.5; });
    } else {
        Displace(d, 0, s - 1, noise, [&](int j) { return ((double)up[j] + up[j + 1]) * 0.5; });
        Displace(d, s - 1, s, noise, [&](int j) { return (double)up[j]; });
    }
}

// Edge samples of row 2i, odd columns: up D(i - 1, j) (missing in row 0), down D(i, j), left O(i, j),
// right O(i, j + 1) (missing in the last column).
void EvenRowEdges(const float* dUp, const float* dDown, const float* o, float* e, int s, const Noise& noise) {
    if (dUp != nullptr) {
        Displace(e, 0, s - 1, noise,
                 [&](int j) { return ((((double)dUp[j] + dDown[j]) + o[j]) + o[j + 1]) * 0.25; });
        Displace(e, s - 1, s, noise, [&](int j) { return (((double)dUp[j] + dDown[j]) + o[j]) / 3.0; });
    } else {
        Displace(e, 0, s - 1, noise, [&](int j) { return (((double)dDown[j] + o[j]) + o[j + 1]) / 3.0; });
        Displace(e, s - 1, s, noise, [&](int j) { return ((double)dDown[j] + o[j]) * 0.5; });
    }
}

// Edge samples of row 2i + 1, even columns: up O(i, j), down O(i + 1, j) (missing in the last row),
// left D(i, j - 1) (missing in column 0), right D(i, j).
void OddRowEdges(const float* oUp, const float* oDown, const float* d, float* e, int s, const Noise& noise) {
    if (oDown != nullptr) {
        Displace(e, 0, 1, noise, [&](int j) { return (((double)oUp[j] + oDown[j]) + d[j]) / 3.0; });
        Displace(e, 1, s, noise,
                 [&](int j) { return ((((double)oUp[j] + oDown[j]) + d[j - 1]) + d[j]) * 0.25; });
    } else {
        Displace(e, 0, 1, noise, [&](int j) { return ((double)oUp[j] + d[j]) * 0.5; });
        Displace(e, 1, s, noise, [&](int j) { return (((double)oUp[j] + d[j - 1]) + d[j]) / 3.0; });
    }
}

// One row of the new map: even columns from `even`, odd columns from `odd`.
void Interleave(const float* even, const float* odd, float* to, int s) {
    for (int j = 0; j < s; j++) {
        to[2 * j] = even[j];
        to[2 * j + 1] = odd[j];
    }
}

// The diagonal samples and the edge samples of one row, sized for the last (largest) step and
// left uninitialised: every element is written before it is read.
struct StepBuffers {
    explicit StepBuffers(size_t lastSide)
        : diagonal(std::make_unique_for_overwrite<float[]>(lastSide * lastSide)),
          row(std::make_unique_for_overwrite<float[]>(lastSide)) {}
    std::unique_ptr<float[]> diagonal;
    std::unique_ptr<float[]> row;
};

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// False when cancel was set before the step was done.
bool SubdivisionStep(const float* o, int s, float* map, StepBuffers& buffers, const Noise& diagonalNoise,
                     const Noise& edgeNoise, int32_t* seed, const std::atomic<bool>* cancel) {
    const int n = 2 * s;
    float* d = buffers.diagonal.get();
    float* e = buffers.row.get();
    const auto oRow = [&](int i) { return i < s ? o + size_t(i) * s : nullptr; };
    const auto dRow = [&](int i) { return i >= 0 ? d + size_t(i) * s : nullptr; };
    for (int i = 0; i < s; i++) {
        if (Cancelled(cancel)) {
            return false;
        }
        DrawDeviates(dRow(i), s, seed);
        DiamondRow(oRow(i), oRow(i + 1), dRow(i), s, diagonalNoise);
    }
    for (int i = 0; i < s; i++) {
        if (Cancelled(cancel)) {
            return false;
        }
        DrawDeviates(e, s, seed, map + size_t(2 * i) * n);
        EvenRowEdges(dRow(i - 1), dRow(i), oRow(i), e, s, edgeNoise);
        Interleave(oRow(i), e, map + size_t(2 * i) * n, s);
    }
    for (int i = 0; i < s; i++) {
        if (Cancelled(cancel)) {
            return false;
        }
        DrawDeviates(e, s, seed, map + size_t(2 * i + 1) * n);
        OddRowEdges(oRow(i), oRow(i + 1), dRow(i), e, s, edgeNoise);
        Interleave(e, dRow(i), map + size_t(2 * i + 1) * n, s);
    }
    return true;
}

void CheckArguments(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps) {
    if (sourceSize == 0 || source.size() != size_t(sourceSize) * sourceSize)
        throw std::invalid_argument("subdivision source holds " + std::to_string(source.size()) +
                                    " samples, not " + std::to_string(sourceSize) + " squared");
    if (steps > 13 || (uint32_t{sourceSize} << steps) > kMaxLargeHeightMapSize)
        throw std::invalid_argument("subdividing " + std::to_string(sourceSize) + " samples " +
                                    std::to_string(steps) + " times exceeds " +
                                    std::to_string(kMaxLargeHeightMapSize));
}

} // namespace

SubdividedHeightMap SubdivideHeightMap(const std::vector<float>& source, uint16_t sourceSize, uint8_t steps,
                                       float h, float f, int32_t* seed, bool noisePerLevel,
                                       const std::atomic<bool>* cancel) {
    CheckArguments(source, sourceSize, steps);
    SubdividedHeightMap result{source, sourceSize};
    std::vector<float> old;
    StepBuffers buffers(steps > 0 ? size_t(sourceSize) << (steps - 1) : 0);
    for (int step = 1; step <= steps; step++) {
        // By default every step uses the same two powers: only the total step count makes the noise
        // smaller. Per level, each finer step gets smaller noise.
        const int level = noisePerLevel ? step : steps;
        const Noise diagonal(f, powf(2.0f, static_cast<float>(2 * level - 1) * h));
        const Noise edge(f, powf(2.0f, static_cast<float>(2 * level) * h));
        const int s = result.size;
        const int n = 2 * s;
        old.swap(result.samples);
        result.samples.resize(size_t(n) * n);
        result.size = static_cast<uint16_t>(n);
        if (!SubdivisionStep(old.data(), s, result.samples.data(), buffers, diagonal, edge, seed, cancel)) {
            return {};
        }
    }
    return result;
}
