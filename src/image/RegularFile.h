#pragma once
// The one way to read a file a user named (pictures, and any other file a user hands us). It is opened
// without blocking and must be a regular file, so a FIFO or a device in its place is refused at once
// instead of holding the process up; it is read into memory, never mapped, so a file that shrinks or
// changes while we read it gives at worst bytes no decoder accepts, never a SIGBUS.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct RegularFileRead {
    // The file's first bytes, at most the limit; nothing when it could not be read.
    std::optional<std::vector<uint8_t>> bytes;
    // True when the file holds more than the limit, of which only the first bytes were read.
    bool longerThanLimit = false;
    // Why there are no bytes, for a person: "No such file or directory", "it is a folder", ...
    std::string cause;
};

RegularFileRead ReadRegularFile(const std::string& path, size_t limit);

// For a reader that opens the file itself by name (GDAL): the file opened as above and checked to
// be a regular file of at most limit bytes (longerCause otherwise), without reading it; inspect,
// when given, looks at the open file (descriptor, length) and may give a cause to refuse it for.
// Nothing when the file may be read, else the cause.
using RegularFileInspection = std::function<std::optional<std::string>(int descriptor, uint64_t length)>;
std::optional<std::string> RegularFileRefusal(const std::string& path, uint64_t limit,
                                              const std::string& longerCause,
                                              const RegularFileInspection& inspect = {});

// What a file of this mode that is no regular file is, for a person: "it is a folder", ...
const char* NotRegularFileCause(mode_t mode);
