/*
 * Finds, decodes and mipmaps the five terrain textures for a colour map, and gives up with an
 * ExportError at the first that fails.
 */
#include "app/ColourMapTextures.h"

#include "engine/Resources.h"
#include "image/PictureDecoding.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ExportError.h"

#include <optional>
#include <vector>

namespace {
// The largest texture the viewer would take.
constexpr uint32_t kLargestTexture = 8192;

MipmappedTexture Loaded(const char* name, const std::string& exportPath) {
    const std::optional<std::string> path = PathForResource(name, "png");
    if (!path) {
        // The message names the export as well as the texture, since the user asked for the export
        // and may not know that it needs textures.
        throw ExportError("Can't write " + exportPath + ": the texture " + name + ".png is missing");
    }
    PictureDecode decoded = DecodePictureFile(*path, kLargestTexture);
    if (!decoded.picture) {
        throw ExportError("Can't write " + exportPath + ": " + *path + ": " + decoded.reason);
    }
    return MipmappedTexture(*decoded.picture);
}
} // namespace

std::array<MipmappedTexture, 5> LoadColourMapTextures(const std::string& exportPath) {
    // Braced initialisers run from left to right, so the first missing texture in the order of
    // kTerrainTextureNames is the one reported.
    return {Loaded(kTerrainTextureNames[0], exportPath), Loaded(kTerrainTextureNames[1], exportPath),
            Loaded(kTerrainTextureNames[2], exportPath), Loaded(kTerrainTextureNames[3], exportPath),
            Loaded(kTerrainTextureNames[4], exportPath)};
}
