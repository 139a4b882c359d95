#include "engine/Bzip2.h"

#include <bzlib.h>

#include <array>
#include <climits>

namespace {
constexpr unsigned kChunkSize = 10000;

// Owns an initialised decompression stream and releases it on every way out.
class DecompressStream {
  public:
    explicit DecompressStream(std::span<const uint8_t> input) {
        // libbz2 takes at most UINT_MAX bytes per call; a mesh file is far smaller.
        stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
        stream.avail_in = input.size() > UINT_MAX ? UINT_MAX : static_cast<unsigned>(input.size());
        BZ2_bzDecompressInit(&stream, 0, 0);
    }
    ~DecompressStream() { BZ2_bzDecompressEnd(&stream); }
    DecompressStream(const DecompressStream&) = delete;
    DecompressStream& operator=(const DecompressStream&) = delete;

    bz_stream stream{};
};
} // namespace

std::vector<uint8_t> bunzip2(std::span<const uint8_t> input, size_t maxOutput) {
    DecompressStream decompress(input);
    bz_stream& stream = decompress.stream;
    std::array<char, kChunkSize> chunk;
    std::vector<uint8_t> result;
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = kChunkSize;
        unsigned inputBefore = stream.avail_in;
        int status = BZ2_bzDecompress(&stream);
        if (status != BZ_OK && status != BZ_STREAM_END) {
            throw Bzip2Exception();
        }
        size_t produced = kChunkSize - stream.avail_out;
        if (produced > maxOutput - result.size()) {
            throw Bzip2Exception("decompressed data larger than the limit");
        }
        result.insert(result.end(), chunk.data(), chunk.data() + produced);
        if (status == BZ_STREAM_END) {
            return result;
        }
        // A stream cut off before its end mark stops making progress; repeating would never end.
        if (produced == 0 && stream.avail_in == inputBefore) {
            throw Bzip2Exception();
        }
    }
}
