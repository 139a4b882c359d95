#pragma once
// Ends the program on an error it cannot go on from: the message goes unchanged to stderr and into
// a critical alert titled "Prismo"; once that is dismissed the process exits with status 1.
#include <string>

[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same, for a message too long to read in an alert: the alert shows the summary, stderr the
// summary and then the whole message.
[[noreturn]] void FatalErrorWithSummary(const std::string& message, const std::string& summary);
