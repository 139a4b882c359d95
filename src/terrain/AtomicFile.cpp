#include "terrain/AtomicFile.h"

#include "terrain/ExportError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
// Writes reach the descriptor in blocks of this size.
constexpr size_t kBufferSize = size_t{1} << 20;

std::string ErrnoText() {
    return std::strerror(errno);
}
} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    std::error_code error;
    if (std::filesystem::is_directory(path_, error)) {
        // Found now rather than by the rename after all the work.
        errno = EISDIR;
        fail(ErrnoText());
    }
    const std::filesystem::path target(path_);
    // Open with O_EXCL under a name of our own; the mode lets the umask apply as for any new file.
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        temporary_ = (target.parent_path() / ("." + target.filename().string() + "." +
                                              std::to_string(getpid()) + "-" + std::to_string(attempt)))
                         .string();
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ < 0 && (errno != EEXIST || attempt == 100)) {
            temporary_.clear();
            fail(ErrnoText());
        }
    }
    buffer_.reserve(kBufferSize);
}

AtomicFile::~AtomicFile() {
    discardTemporary();
}

void AtomicFile::write(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const size_t part = std::min(length, kBufferSize - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + part);
        bytes += part;
        length -= part;
        if (buffer_.size() == kBufferSize) {
            flushBuffer();
        }
    }
}

void AtomicFile::flushBuffer() {
    const uint8_t* next = buffer_.data();
    size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor_, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            fail(written < 0 ? ErrnoText() : "nothing could be written");
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    buffer_.clear();
}

void AtomicFile::commit() {
    flushBuffer();
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0) {
        fail(ErrnoText());
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail(ErrnoText());
    }
    temporary_.clear();
}

void AtomicFile::fail(const std::string& reason) {
    discardTemporary();
    throw ExportError("Can't write " + path_ + ": " + reason);
}

void AtomicFile::discardTemporary() {
    if (descriptor_ >= 0) {
        ::close(std::exchange(descriptor_, -1));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
