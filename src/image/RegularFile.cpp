#include "image/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }

  private:
    int descriptor_;
};

// The file opened without blocking and found to be a regular file, or the cause why not.
struct OpenedFile {
    std::optional<Descriptor> file;
    struct stat status {};
    std::string cause;
};

OpenedFile OpenRegularFile(const std::string& path) {
    OpenedFile opened;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        // A socket cannot be opened at all: say what it is rather than "No such device or address".
        opened.cause = error == ENXIO && ::stat(path.c_str(), &opened.status) == 0
                           ? NotRegularFileCause(opened.status.st_mode)
                           : std::strerror(error);
        return opened;
    }
    opened.file.emplace(descriptor);
    if (::fstat(descriptor, &opened.status) != 0)
        opened.cause = std::strerror(errno);
    else if (!S_ISREG(opened.status.st_mode))
        opened.cause = NotRegularFileCause(opened.status.st_mode);
    return opened;
}

} // namespace

std::optional<std::string> RegularFileRefusal(const std::string& path, uint64_t limit,
                                              const std::string& longerCause,
                                              const RegularFileInspection& inspect) {
    const OpenedFile opened = OpenRegularFile(path);
    if (!opened.cause.empty())
        return opened.cause;
    const uint64_t length = static_cast<uint64_t>(std::max<off_t>(opened.status.st_size, 0));
    if (length > limit)
        return longerCause;
    return inspect ? inspect(opened.file->get(), length) : std::nullopt;
}

RegularFileRead ReadRegularFile(const std::string& path, size_t limit) {
    const OpenedFile opened = OpenRegularFile(path);
    if (!opened.cause.empty())
        return Unread(opened.cause);
    const Descriptor& file = *opened.file;
    const struct stat& status = opened.status;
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
