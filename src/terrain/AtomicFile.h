#pragma once
// A file written under a temporary name beside its target and renamed onto the target once it is
// complete, so a failed write never leaves a partial file under the final name. Every failure throws
// ExportError "Can't write PATH: REASON" and removes the temporary. A symlink is written through to
// the file it names; a target that exists keeps its mode (and owner, where we may set it); a folder,
// FIFO, device or socket in the target's place is refused. Temporaries are those of
// terrain/TemporaryFiles.h; inside an AtomicFileSet the rename waits for the set's commit.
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

    void openTemporary(const std::string& folder);

    std::string path_;
    std::string target_; // path_ with every symlink followed
    std::string temporary_;
    int descriptor_ = -1;
    std::vector<uint8_t> buffer_;
};
