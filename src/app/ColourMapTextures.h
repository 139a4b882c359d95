#pragma once
// The five terrain textures of the resources, decoded for the colour map (ColourMapExport.h).
// A missing or undecodable texture throws ExportError naming it and the file to be written.
#include "terrain/MipmappedTexture.h"

#include <array>
#include <string>

std::array<MipmappedTexture, 5> LoadColourMapTextures(const std::string& exportPath);
