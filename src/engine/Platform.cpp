/*
 * Keeps a non-owning pointer to the installed platform and sends formatted log lines to it;
 * SetPlatform must run first.
 */
#include "engine/Platform.h"

#include "engine/StringFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
Platform* currentPlatform = nullptr;
}

void SetPlatform(Platform* platform) {
    currentPlatform = platform;
}

Platform& CurrentPlatform() {
    if (currentPlatform == nullptr) {
        // Goes straight to stderr, because LogMessage needs a platform itself and would end up
        // here again.
        std::fputs("Prismo: no platform installed\n", stderr);
        std::abort();
    }
    return *currentPlatform;
}

void LogMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string line = FormatStringV(format, arguments);
    va_end(arguments);
    CurrentPlatform().log(line);
}
