/*
 * Encodes the picture to a complete PNG in memory with libspng, then hands the bytes to
 * AtomicFile, so a wrong size or an encoder error throws before the output file is opened.
 */
#include "terrain/RgbPngExport.h"

#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace {

void CheckPng(int error, const std::string& path) {
    if (error != 0) {
        throw ExportError("Can't write " + path + ": " + spng_strerror(error));
    }
}

} // namespace

void WriteRgbPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb) {
    // The cast makes the product size_t, as 32 bits could wrap; 2 x 2 pixels need 12 bytes.
    if (width == 0 || height == 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
        throw ExportError("Can't write " + path + ": the picture holds no " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
    }
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!context) {
        throw ExportError("Can't write " + path + ": out of memory");
    }
    spng_ihdr header{width, height, 8, SPNG_COLOR_TYPE_TRUECOLOR, 0, 0, 0};
    CheckPng(spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1), path);
    CheckPng(spng_set_ihdr(context.get(), &header), path);
    CheckPng(spng_encode_image(context.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
             path);
    size_t length = 0;
    int error = 0;
    // The finished buffer belongs to the caller and comes from malloc, hence std::free; the
    // context does not release it.
    std::unique_ptr<void, void (*)(void*)> png(spng_get_png_buffer(context.get(), &length, &error),
                                               std::free);
    CheckPng(error, path);
    AtomicFile file(path);
    file.write(png.get(), length);
    file.commit();
}
