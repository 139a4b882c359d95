#pragma once
// A regular file mapped read-only into memory. Reading a header touches only the pages it needs, so
// checking a file costs memory by what is read, not by the file's length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class MappedFile {
  public:
    // An empty file, or one that is not a readable regular file, maps to no bytes.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool opened() const { return opened_; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

  private:
    bool opened_ = false;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
