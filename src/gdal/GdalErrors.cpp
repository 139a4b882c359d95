/*
 * Registers GDAL's drivers once, silences its own error printing, and gives callers its last
 * message instead.
 */
#include "gdal/GdalErrors.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

void PrepareGdal() {
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
    });
}

std::string GdalLastError(const char* fallback) {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message ? message : fallback;
}
