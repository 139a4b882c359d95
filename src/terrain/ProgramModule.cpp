/*
 * Finds one of the program's own modules on disk, opens it and returns the address of one symbol,
 * or a message saying which step failed. The first candidate that exists decides the outcome: if
 * it fails to open or lacks the symbol, the second folder is not tried.
 */
#include "terrain/ProgramModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// The running executable's folder, from the kernel's own link to it.
std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

} // namespace

ModuleSymbol OpenProgramModule(const std::string& fileName, const char* symbol) {
    const std::filesystem::path folder = ExecutableFolder();
    if (folder.empty()) {
        return {nullptr, fileName + " cannot be looked for: the program's own path is unknown"};
    }
    const std::filesystem::path installed = (folder / HILLSCAPE_MODULE_FOLDER).lexically_normal();
    for (const std::filesystem::path& candidate : {folder / fileName, installed / fileName}) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        // RTLD_NOW resolves the module's undefined functions here, so a missing one is reported as
        // an error now instead of stopping the program at a later call.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            return {nullptr, dlerror()};
        }
        if (void* address = dlsym(module, symbol)) {
            return {address, {}};
        }
        dlclose(module);
        return {nullptr, candidate.string() + " has no " + symbol};
    }
    return {nullptr, fileName + " is in neither " + folder.string() + " nor " + installed.string()};
}
