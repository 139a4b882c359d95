#pragma once
// GDAL reports through a handler of its own: the module keeps it quiet and takes the last message
// for the caller's error.
#include <string>

// Silences GDAL's handler and registers its drivers, once.
void PrepareGdal();
// GDAL's last error message on this thread, or the fallback when it has none.
std::string GdalLastError(const char* fallback);
