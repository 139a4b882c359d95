#pragma once
// Uniform and normal deviates for the terrain noise. The generator state is static and shared by the
// whole process; the seed belongs to the caller and advances on every draw.
#include <cstdint>

// Next uniform deviate in (0, 0.99999988]; a seed of 0 or below (re)initialises the shuffle table.
float ran1(int32_t* idum);
// Next normal deviate (mean 0, variance 1) from ran1 draws; every second call returns the spare
// deviate kept from the call before.
float gasdev(int32_t* idum);
// Forgets the spare deviate gasdev holds, so the next call draws afresh.
void DiscardSpareDeviate();
