/*
 * Scores how unevenly a map's fine detail is spread over directions. The map is cropped to a
 * power-of-two square, its mean removed and its edges faded, then Transform runs in place over the
 * rows and after them the columns, giving a 2D spectrum. Power in the outer ring of frequencies is
 * averaged per bin of direction, and the largest bin is compared with the mean.
 */
#include "terrain/SpectralAnisotropy.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace {
constexpr int kBins = 36;

using Complex = std::complex<double>;

// In-place radix-2 transform of count values stride apart.
void Transform(Complex* values, size_t count, size_t stride) {
    // Bit-reversed order: j counts with its carry running downwards from the top bit, so for count
    // 8, i = 1, 2, 3 meets j = 4, 2, 6. Testing i < j swaps each pair once.
    for (size_t i = 1, j = 0; i < count; ++i) {
        size_t bit = count >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i * stride], values[j * stride]);
    }
    for (size_t length = 2; length <= count; length <<= 1) {
        const Complex turn = std::polar(1.0, -2 * std::numbers::pi / double(length));
        for (size_t start = 0; start < count; start += length) {
            Complex w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                Complex& a = values[(start + k) * stride];
                Complex& b = values[(start + k + length / 2) * stride];
                const Complex t = b * w;
                b = a - t, a += t;
            }
        }
    }
}
} // namespace

double SpectralAnisotropy(const std::vector<float>& heights, uint16_t size) {
    size_t n = 1;
    while (n * 2 <= size)
        n *= 2;
    if (n < 8 || heights.size() < size_t(size) * size)
        throw std::invalid_argument("SpectralAnisotropy needs a map of at least 8 x 8 samples");
    // Without this, the window would spread the constant height into other frequencies.
    double mean = 0;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            mean += heights[r * size + c];
    mean /= double(n * n);
    std::vector<double> window(n);
    for (size_t k = 0; k < n; ++k)
        window[k] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(k) / double(n - 1));
    std::vector<Complex> spectrum(n * n);
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c)
            spectrum[r * n + c] = (heights[r * size + c] - mean) * window[r] * window[c];
    for (size_t r = 0; r < n; ++r)
        Transform(&spectrum[r * n], n, 1);
    for (size_t c = 0; c < n; ++c)
        Transform(&spectrum[c], n, n);

    std::vector<double> power(kBins, 0.0);
    std::vector<int> count(kBins, 0);
    const double half = double(n) / 2;
    for (size_t r = 0; r < n; ++r)
        for (size_t c = 0; c < n; ++c) {
            // Frequencies in cycles per n samples, signed.
            const double fy = r < n / 2 ? double(r) : double(r) - double(n);
            const double fx = c < n / 2 ? double(c) : double(c) - double(n);
            const double radius = std::hypot(fx, fy);
            // For n = 8 the ring keeps radii 2 to 4.
            if (radius < half / 2 || radius > half)
                continue;
            double degrees = std::atan2(fy, fx) * 180 / std::numbers::pi;
            // A real map's opposite frequencies have equal power, so half a turn is enough: -30
            // becomes 150.
            if (degrees < 0)
                degrees += 180;
            // Exactly 180 degrees would give bin 36, one past the end.
            const int bin = std::min(kBins - 1, int(degrees / (180.0 / kBins)));
            power[bin] += std::norm(spectrum[r * n + c]);
            ++count[bin];
        }
    for (int b = 0; b < kBins; ++b)
        power[b] /= std::max(count[b], 1);
    const double average = std::accumulate(power.begin(), power.end(), 0.0) / kBins;
    // A spectrum with no power in the ring counts as having no preferred direction.
    return average > 0 ? *std::max_element(power.begin(), power.end()) / average : 1.0;
}
