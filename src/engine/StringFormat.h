#pragma once
// printf-style formatting into a std::string.
#include <cstdarg>
#include <string>

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments);
