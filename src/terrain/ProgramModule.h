#pragma once
// A shared module of the program's own, opened on first use rather than linked, so that what it
// links is loaded only when it is needed. It is looked for beside the running executable, then in
// the installed library folder relative to it (HILLSCAPE_MODULE_FOLDER, from the build): never
// where the environment or the user would point. It stays loaded for the process's life.
#include <string>

struct ModuleSymbol {
    void* address = nullptr;
    std::string error; // why not, naming the module
};

// The address of `symbol` in the module of that file name.
ModuleSymbol OpenProgramModule(const std::string& fileName, const char* symbol);
