/*
 * Draws uniform deviates from a Park-Miller generator shuffled through a table, and turns pairs of
 * them into normal deviates by the polar Box-Muller method. To repeat a sequence, pass a seed of 0
 * or below, which refills the table, and drop the spare deviate, which would otherwise come first.
 */
#include "terrain/Random.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t IA = 16807;
constexpr int32_t IM = 2147483647;
constexpr double AM = 1.0 / IM;
constexpr int32_t IQ = 127773;
constexpr int32_t IR = 2836;
constexpr int NTAB = 32;
constexpr int32_t NDIV = 1 + (IM - 1) / NTAB;
constexpr double RNMX = 1.0 - 1.2e-7;

int32_t iv[NTAB];
int32_t iy = 0;
int iset = 0;
float gset = 0.0f;

// 16807 * x mod 2147483647 by Schrage's method, so 32-bit arithmetic never overflows.
inline void ParkMillerStep(int32_t* idum) {
    // For x = 127774, k is 1 and the result 16807 x 1 - 2836 = 13971, with no product above the
    // 32-bit range.
    const int32_t k = *idum / IQ;
    *idum = IA * (*idum - k * IQ) - IR * k;
    if (*idum < 0)
        *idum += IM;
}

void FillShuffleTable(int32_t* idum) {
    if (*idum == std::numeric_limits<int32_t>::min())
        *idum = 1; // its negation does not fit; 2^31 is 1 modulo 2^31 - 1
    else if (-(*idum) < 1)
        *idum = 1;
    else
        *idum = -(*idum);
    // The first eight draws are thrown away; the next 32 fill the table from its end.
    for (int j = NTAB + 7; j >= 0; j--) {
        ParkMillerStep(idum);
        if (j < NTAB)
            iv[j] = *idum;
    }
    iy = iv[0];
}

} // namespace

float ran1(int32_t* idum) {
    if (*idum <= 0 || !iy)
        FillShuffleTable(idum);
    ParkMillerStep(idum);
    // NDIV is 2^26, so iy, at most 2^31 - 2, gives an index from 0 to 31.
    const int j = iy / NDIV;
    iy = iv[j];
    iv[j] = *idum;
    const float temp = static_cast<float>(AM * iy);
    if (temp > RNMX)
        return static_cast<float>(RNMX);
    return temp;
}

float gasdev(int32_t* idum) {
    if (iset) {
        iset = 0;
        return gset;
    }
    float v1, v2, rsq;
    do {
        v1 = static_cast<float>(2.0 * ran1(idum) - 1.0);
        v2 = static_cast<float>(2.0 * ran1(idum) - 1.0);
        rsq = v1 * v1 + v2 * v2;
    } while (rsq >= 1.0f || rsq == 0.0f);
    const float fac = static_cast<float>(std::sqrt(-2.0 * std::log(rsq) / rsq));
    gset = v1 * fac;
    iset = 1;
    return v2 * fac;
}

void DiscardSpareDeviate() {
    iset = 0;
}
