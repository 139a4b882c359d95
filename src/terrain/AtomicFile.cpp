#include "terrain/AtomicFile.h"

#include "image/RegularFile.h"
#include "terrain/AtomicFileSet.h"
#include "terrain/ExportError.h"
#include "terrain/TemporaryFiles.h"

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

// The file that path finally names: a chain of symlinks is followed (a dangling one names the file
// it would create), so the link itself stays a link. A loop ends as the error of opening it.
std::string FollowedLinks(const std::string& path) {
    std::filesystem::path followed(path);
    for (int hop = 0; hop < 40; hop++) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(followed, error)) || error) {
            break;
        }
        const std::filesystem::path link = std::filesystem::read_symlink(followed, error);
        if (error) {
            break;
        }
        followed = link.is_absolute() ? link : followed.parent_path() / link;
    }
    return followed.string();
}
} // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), target_(FollowedLinks(path_)) {
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    // Found now rather than by the rename after all the work.
    if (exists && S_ISDIR(old.st_mode)) {
        errno = EISDIR;
        fail(ErrnoText());
    }
    if (exists && !S_ISREG(old.st_mode)) {
        fail(NotRegularFileCause(old.st_mode));
    }
    const std::filesystem::path target(target_);
    const std::string folder = target.parent_path().string();
    const long nameMax = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && target.filename().string().size() > static_cast<size_t>(nameMax)) {
        errno = ENAMETOOLONG;
        fail(ErrnoText());
    }
    RemoveDeadRunsTemporaries(folder);
    openTemporary(folder);
    if (exists) {
        // A replaced file keeps who may read it: fchmod is not subject to the umask.
        ::fchmod(descriptor_, old.st_mode & 07777);
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(descriptor_, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away: the replacement is then ours, as any new file.
        }
    }
    buffer_.reserve(kBufferSize);
}

// Opened with O_EXCL under a name of our own; the mode lets the umask apply as for any new file.
void AtomicFile::openTemporary(const std::string& folder) {
    for (int attempt = 0; descriptor_ < 0; ++attempt) {
        temporary_ = TemporaryFileName(folder);
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ < 0 && (errno != EEXIST || attempt == 100)) {
            temporary_.clear();
            fail(ErrnoText());
        }
    }
    RememberTemporary(temporary_);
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
    if (AtomicFileSet* set = AtomicFileSet::current()) {
        set->adopt(std::exchange(temporary_, {}), target_);
        return;
    }
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(ErrnoText());
    }
    ForgetTemporary(temporary_);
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
        ForgetTemporary(temporary_);
        temporary_.clear();
    }
}
