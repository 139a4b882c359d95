#include "image/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

RegularFileRead Unread(std::string cause) {
    return RegularFileRead{std::nullopt, false, std::move(cause)};
}

} // namespace

const char* NotRegularFileCause(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    return "it is not a regular file";
}

namespace {

// Closes the descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

} // namespace

RegularFileRead ReadRegularFile(const std::string& path, size_t limit) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        struct stat status {};
        // A socket cannot be opened at all: say what it is rather than "No such device or address".
        if (error == ENXIO && ::stat(path.c_str(), &status) == 0)
            return Unread(NotRegularFileCause(status.st_mode));
        return Unread(std::strerror(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return Unread(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return Unread(NotRegularFileCause(status.st_mode));
    // The length only sizes the first allocation: the file may grow or shrink while it is read.
    constexpr size_t kChunk = size_t{1} << 16;
    std::vector<uint8_t> bytes;
    bytes.reserve(std::min(static_cast<size_t>(std::max<off_t>(status.st_size, 0)) + kChunk, limit + 1));
    for (;;) {
        // One byte past the limit tells a file of exactly the limit from a longer one.
        const size_t wanted = std::min(kChunk, limit + 1 - bytes.size());
        const size_t used = bytes.size();
        bytes.resize(used + wanted);
        const ssize_t got = ::read(file.get(), bytes.data() + used, wanted);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            return Unread(std::strerror(errno));
        }
        bytes.resize(used + static_cast<size_t>(got));
        if (got == 0)
            return RegularFileRead{std::move(bytes), false, {}};
        if (bytes.size() > limit) {
            bytes.resize(limit);
            return RegularFileRead{std::move(bytes), true, {}};
        }
    }
}
