#include "terrain/ExrExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// OpenEXR seeks back to fill in its line offsets, so the file is made in memory and then goes
// through AtomicFile like every other export.
class MemoryStream : public Imf::OStream {
  public:
    // expected: about the file's size, so the bytes are not copied again as they grow.
    explicit MemoryStream(size_t expected) : Imf::OStream("height map") { bytes.reserve(expected); }
    void write(const char data[], int length) override {
        const size_t end = position_ + static_cast<size_t>(length);
        if (end > bytes.size()) {
            bytes.resize(end);
        }
        std::memcpy(bytes.data() + position_, data, static_cast<size_t>(length));
        position_ = end;
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t position) override { position_ = position; }

    std::vector<char> bytes;

  private:
    size_t position_ = 0;
};

// OpenEXR fills its line buffers on a pool of its own; without one the calling thread does all of
// it. The bytes do not depend on the pool's size.
void StartExrThreads() {
    static std::once_flag started;
    std::call_once(started,
                   [] { Imf::setGlobalThreadCount(static_cast<int>(std::thread::hardware_concurrency())); });
}

} // namespace

void WriteHeightMapExr(const std::string& path, const HeightMapView& map) {
    StartExrThreads();
    // The samples, each line's offset and its line and size fields, and room for the header.
    MemoryStream stream(size_t{map.size} * map.size * sizeof(float) + size_t{map.size} * 16 + 4096);
    try {
        const int side = map.size;
        Imf::Header header(side, side);
        header.compression() = Imf::NO_COMPRESSION;
        header.channels().insert("Y", Imf::Channel(Imf::FLOAT));
        Imf::FrameBuffer frame;
        // OpenEXR's slices take a writable base pointer but only read through it when writing.
        char* base = reinterpret_cast<char*>(const_cast<float*>(map.samples.data()));
        frame.insert("Y",
                     Imf::Slice(Imf::FLOAT, base, sizeof(float), sizeof(float) * static_cast<size_t>(side)));
        Imf::OutputFile file(stream, header);
        file.setFrameBuffer(frame);
        file.writePixels(side);
    } catch (const std::exception& error) {
        throw ExportError("Can't write " + path + ": " + error.what());
    }
    AtomicFile file(path);
    file.write(stream.bytes.data(), stream.bytes.size());
    file.commit();
}
