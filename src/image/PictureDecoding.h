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

// The most bytes read from a picture file of at most maxSide a side: room for four float
// components a pixel, uncompressed, twice over. Only the first bytes of a longer file are read.
size_t PictureFileLimit(uint32_t maxSide);
std::string PictureFileTooLongReason(uint32_t maxSide);

// The file read into memory (image/RegularFile.h), then decoded as above; a file longer than the
// limit is refused, as too large when its header says so.
PictureDecode DecodePictureFile(const std::string& path, uint32_t maxSide);

// File name extensions of the formats above, for a file chooser.
const std::vector<std::string>& PictureFileTypes();
