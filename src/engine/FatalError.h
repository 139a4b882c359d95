#pragma once
// Ends the program on an error it cannot go on from: the message goes unchanged to stderr and into
// a critical alert titled "Prismo"; once that is dismissed the process exits with status 1.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
