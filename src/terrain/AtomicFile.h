#pragma once
// A file written under a temporary name beside its target and renamed onto the target once it is
// complete, so a failed write never leaves a partial file under the final name. Every failure throws
// ExportError "Can't write PATH: REASON" and removes the temporary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AtomicFile {
  public:
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, size_t length);
    // Writes what is buffered, closes the temporary and renames it onto the target.
    void commit();

    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& reason);

  private:
    void flushBuffer();
    void discardTemporary();

    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    std::vector<uint8_t> buffer_;
};
