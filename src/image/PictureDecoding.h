#pragma once
// The one way into the picture decoders. The decoder is chosen by the file's first bytes, never by
// its name: PNG (libspng), JPEG (libjpeg-turbo), TIFF (libtiff), BMP and binary PGM/PPM.
#include "image/Picture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The size the header claims, whatever it is, without decoding or allocating for the pixels.
PictureSizeRead ReadPictureSize(std::span<const uint8_t> bytes);

// The decoded picture. A header claiming more than maxSide pixels a side is refused before
// anything is decoded; so is a file no decoder recognises.
PictureDecode DecodePicture(std::span<const uint8_t> bytes, uint32_t maxSide);

// The file's whole contents read the same way, through a read-only mapping.
PictureDecode DecodePictureFile(const std::string& path, uint32_t maxSide);

// File name extensions of the formats above, for a file chooser.
const std::vector<std::string>& PictureFileTypes();
