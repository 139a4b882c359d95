#pragma once
// The GDAL module, opened once on first use (ProgramModule.h).
#include "terrain/GdalAccess.h"

#include <string>

// GDAL's access, or nothing with `error` set to why it cannot be had (the module or GDAL missing, or
// a module of another build).
const GdalAccess* GdalModuleAccess(std::string& error);
