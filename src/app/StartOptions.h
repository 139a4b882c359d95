#pragma once
// What the command line chose for the viewer beyond the picture: steps within the picture's range,
// the noise, the erosion, the height scale, water level and filtering, the splat layers' rules, and
// the seed, which later builds keep as if typed into the panel. Given nothing, the recipe stays as the
// terrain starts.
#include "app/Options.h"

class FractalTerrain;

void ApplyStartOptions(FractalTerrain& terrain, const Options& options);
