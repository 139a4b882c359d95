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
    std::fputs(message.c_str(), stderr);
    std::fflush(stderr);
    CurrentPlatform().runCriticalAlert("Prismo", message, "OK");
    std::exit(1);
}
