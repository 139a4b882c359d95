#pragma once
// How much a height map's fine detail favours some directions: the mean spectral power per
// 5-degree bin of direction over wavelengths of 2 to 4 samples (the outer half of the spectrum's
// radius), after a Hann window, the largest bin over the mean of the 36. A map without a preferred
// direction gives about 1; grid artefacts such as diagonal hatching raise it.
#include <cstdint>
#include <vector>

// heights: size x size, row-major. Only the largest power-of-two square from the first sample on
// is used (at least 8 x 8).
double SpectralAnisotropy(const std::vector<float>& heights, uint16_t size);
