// The picture decoder, stb_image 2.27, built here instead of taken from the shared libstb, so that
// pictures the user picks can be checked before it reads them:
// - no block it asks for may be larger than the largest acceptable picture needs, so a tiny picture
//   whose compressed data inflates a thousandfold is refused instead of taking gigabytes;
// - JPEG Huffman tables of more than 256 codes, which it writes past its tables, are refused;
// - PNM headers with numbers that overflow an int, which it parses with signed overflow, are refused.
// The entry points the application calls are defined below around the library's own.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// A 1024 x 1024 picture needs at most 16 MiB in one block (four float channels of a Radiance file).
constexpr size_t kLargestDecoderBlock = size_t{32} << 20;
// A file read to be checked is at most this long; no acceptable picture comes near it.
constexpr long kLargestCheckedFile = 64L << 20;

void* DecoderMalloc(size_t size) {
    return size > kLargestDecoderBlock ? nullptr : std::malloc(size);
}

void* DecoderRealloc(void* block, size_t size) {
    return size > kLargestDecoderBlock ? nullptr : std::realloc(block, size);
}
} // namespace

#define STBI_MALLOC(size) DecoderMalloc(size)
#define STBI_REALLOC(block, size) DecoderRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define stbi_info_from_memory UncheckedInfoFromMemory
#define stbi_is_16_bit_from_memory UncheckedIs16BitFromMemory
#define stbi_load_from_memory UncheckedLoadFromMemory
#define stbi_load_16_from_memory UncheckedLoad16FromMemory
#define stbi_info_from_file UncheckedInfoFromFile
#define stbi_is_16_bit_from_file UncheckedIs16BitFromFile
#define stbi_load_from_file UncheckedLoadFromFile
#define stbi_load_from_file_16 UncheckedLoadFromFile16
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb_image.h>
#pragma GCC diagnostic pop
#undef stbi_info_from_memory
#undef stbi_is_16_bit_from_memory
#undef stbi_load_from_memory
#undef stbi_load_16_from_memory
#undef stbi_info_from_file
#undef stbi_is_16_bit_from_file
#undef stbi_load_from_file
#undef stbi_load_from_file_16

namespace {
// Reads bytes the way the decoder does: past the end every byte is 0.
class ByteCursor {
  public:
    ByteCursor(const stbi_uc* data, int length) : data(data), length(length) {}
    int next() { return at < length ? data[at++] : (at++, 0); }
    bool atEnd() const { return at >= length; }
    // Like the decoder, a negative count goes to the end.
    void skip(int count) { at = count < 0 || count >= length - at ? length : at + count; }

  private:
    const stbi_uc* data;
    int length;
    int at = 0;
};

// One DHT segment, read as the decoder reads it; false when a table has more than 256 codes.
bool HuffmanTablesFit(ByteCursor& in) {
    int remaining = ((in.next() << 8) | in.next()) - 2;
    while (remaining > 0 && !in.atEnd()) {
        const int kind = in.next();
        if (kind >> 4 > 1 || (kind & 15) > 3)
            return true; // the decoder stops here
        int codes = 0;
        for (int i = 0; i < 16; ++i)
            codes += in.next();
        if (codes > 256)
            return false;
        in.skip(codes);
        remaining -= 17 + codes;
    }
    return true;
}

// Walks every marker segment of a JPEG, entropy-coded data included, checking each DHT.
bool JpegSafeToDecode(const stbi_uc* data, int length) {
    ByteCursor in(data, length);
    while (!in.atEnd()) {
        if (in.next() != 0xff)
            continue; // entropy-coded data, or bytes the decoder refuses
        int marker = in.next();
        while (marker == 0xff)
            marker = in.next();
        const bool standalone =
            marker == 0x00 || marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7);
        if (marker == 0xd9)
            return true;
        if (marker == 0xc4) {
            if (!HuffmanTablesFit(in))
                return false;
        } else if (!standalone) {
            in.skip(((in.next() << 8) | in.next()) - 2);
        }
    }
    return true;
}

// The three header numbers of a binary PNM, read as the decoder reads them; false when one
// overflows an int.
bool PnmHeaderFits(const stbi_uc* data, int length) {
    ByteCursor in(data, length);
    in.skip(2);
    int c = in.next();
    for (int number = 0; number < 3; ++number) {
        for (;;) {
            while (!in.atEnd() && stbi__pnm_isspace(static_cast<char>(c)))
                c = in.next();
            if (in.atEnd() || c != '#')
                break;
            while (!in.atEnd() && c != '\n' && c != '\r')
                c = in.next();
        }
        long long value = 0;
        while (!in.atEnd() && stbi__pnm_isdigit(static_cast<char>(c))) {
            value = value * 10 + (c - '0');
            if (value > INT_MAX)
                return false;
            c = in.next();
        }
    }
    return true;
}

bool SafeToDecode(const stbi_uc* data, int length) {
    if (length >= 2 && data[0] == 0xff && (data[1] == 0xd8 || data[1] == 0xff))
        return JpegSafeToDecode(data, length);
    if (length >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6'))
        return PnmHeaderFits(data, length);
    return true;
}

// The rest of a file from its current position, which is left where it was.
bool ReadRest(FILE* file, std::vector<stbi_uc>& bytes) {
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file);
    bool read = end >= start && end - start <= kLargestCheckedFile && std::fseek(file, start, SEEK_SET) == 0;
    if (read) {
        bytes.resize(static_cast<size_t>(end - start));
        read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fseek(file, start, SEEK_SET);
    return read;
}

// Answers a question about a file from its bytes; a load leaves the file at its end, like the
// decoder's own file reading.
template <class Answer>
auto FromFile(FILE* file, bool consume, Answer answer) -> decltype(answer(nullptr, 0)) {
    std::vector<stbi_uc> bytes;
    if (!ReadRest(file, bytes))
        return {};
    auto result = answer(bytes.data(), static_cast<int>(bytes.size()));
    if (consume)
        std::fseek(file, 0, SEEK_END);
    return result;
}
} // namespace

extern "C" {
int stbi_info_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp) {
    return SafeToDecode(buffer, len) && UncheckedInfoFromMemory(buffer, len, x, y, comp);
}

int stbi_is_16_bit_from_memory(const stbi_uc* buffer, int len) {
    return SafeToDecode(buffer, len) && UncheckedIs16BitFromMemory(buffer, len);
}

stbi_uc* stbi_load_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp, int req_comp) {
    return SafeToDecode(buffer, len) ? UncheckedLoadFromMemory(buffer, len, x, y, comp, req_comp) : nullptr;
}

stbi_us* stbi_load_16_from_memory(const stbi_uc* buffer, int len, int* x, int* y, int* comp, int req_comp) {
    return SafeToDecode(buffer, len) ? UncheckedLoad16FromMemory(buffer, len, x, y, comp, req_comp) : nullptr;
}

// Files are checked and decoded from their bytes.
int stbi_info_from_file(FILE* f, int* x, int* y, int* comp) {
    return FromFile(f, false, [&](const stbi_uc* bytes, int length) {
        return stbi_info_from_memory(bytes, length, x, y, comp);
    });
}

int stbi_is_16_bit_from_file(FILE* f) {
    return FromFile(f, false, [&](const stbi_uc* bytes, int length) {
        return stbi_is_16_bit_from_memory(bytes, length);
    });
}

stbi_uc* stbi_load_from_file(FILE* f, int* x, int* y, int* comp, int req_comp) {
    return FromFile(f, true, [&](const stbi_uc* bytes, int length) {
        return stbi_load_from_memory(bytes, length, x, y, comp, req_comp);
    });
}

stbi_us* stbi_load_from_file_16(FILE* f, int* x, int* y, int* comp, int req_comp) {
    return FromFile(f, true, [&](const stbi_uc* bytes, int length) {
        return stbi_load_16_from_memory(bytes, length, x, y, comp, req_comp);
    });
}
} // extern "C"
