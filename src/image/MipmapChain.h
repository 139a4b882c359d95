#pragma once
// The mipmap levels below an RGBA picture of 8 bits a channel, each a box-filtered half of the one
// above (sides rounded down, never below 1) down to 1 x 1. Made on the CPU beside the picture's
// decoding, so an upload needs no mipmap pass of the GL driver, which on a software renderer first
// compiles a shader of its own.
#include <cstdint>
#include <vector>

struct MipmapLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // top row first, as the picture
};

// Empty for a 1 x 1 picture. Premultiplied texels stay premultiplied: the filter is linear.
std::vector<MipmapLevel> MipmapChain(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
