/*
 * Loads the GDAL module on the first request and keeps the outcome for the whole process, so a
 * failed load is not tried again.
 */
#include "terrain/GdalModule.h"

#include "terrain/ProgramModule.h"

#include <cstring>
#include <utility>

namespace {

std::pair<const GdalAccess*, std::string> Load() {
    const ModuleSymbol entry = OpenProgramModule(HILLSCAPE_GDAL_MODULE, kGdalAccessSymbol);
    if (entry.address == nullptr) {
        return {nullptr, "GDAL cannot be loaded (" + entry.error + ")"};
    }
    GdalAccessEntry function = nullptr;
    std::memcpy(&function, &entry.address, sizeof function);
    const GdalAccess* access = function();
    // The version is checked before callers can reach the table's function pointers.
    if (access == nullptr || access->version != kGdalAccessVersion) {
        return {nullptr, "GDAL cannot be loaded (" HILLSCAPE_GDAL_MODULE " is of another build)"};
    }
    return {access, {}};
}

} // namespace

const GdalAccess* GdalModuleAccess(std::string& error) {
    // Concurrent first callers wait for one Load; error is written only on failure.
    static const std::pair<const GdalAccess*, std::string> loaded = Load();
    if (loaded.first == nullptr) {
        error = loaded.second;
    }
    return loaded.first;
}
