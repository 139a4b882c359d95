#include "terrain/ExrExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfOutputFile.h>

#include <cstring>
#include <exception>
#include <vector>

namespace {

// OpenEXR seeks back to fill in its line offsets, so the file is made in memory and then goes
// through AtomicFile like every other export.
class MemoryStream : public Imf::OStream {
  public:
    MemoryStream() : Imf::OStream("height map") {}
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

} // namespace

void WriteHeightMapExr(const std::string& path, const HeightMapView& map) {
    MemoryStream stream;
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
