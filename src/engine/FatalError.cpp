#include "engine/FatalError.h"

#include "engine/Platform.h"
#include "engine/StringFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void FatalError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string message = FormatStringV(format, arguments);
    va_end(arguments);
    FatalErrorWithSummary(message, message);
}

void FatalErrorWithSummary(const std::string& message, const std::string& summary) {
    // stderr ends with the whole message; a summary that names more goes before it.
    if (summary != message) {
        std::fputs(summary.c_str(), stderr);
    }
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    CurrentPlatform().runCriticalAlert("Prismo", summary, "OK");
    std::exit(1);
}
