/*
 * Maps a regular file read-only into memory and keeps it mapped for the lifetime of the object.
 */
#include "image/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        opened_ = true;
        // mmap refuses a length of 0, so an empty file counts as opened but has no mapping.
        if (status.st_size > 0) {
            void* mapping =
                mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
            if (mapping != MAP_FAILED) {
                data_ = static_cast<const uint8_t*>(mapping);
                size_ = static_cast<size_t>(status.st_size);
            } else {
                opened_ = false;
            }
        }
    }
    // The mapping stays valid after its descriptor is closed.
    close(descriptor);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        munmap(const_cast<uint8_t*>(data_), size_);
    }
}
