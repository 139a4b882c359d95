// Writes the small seed corpora of the fuzz harnesses: good inputs, and cut and bit-flipped ones.
// Usage: make_fuzz_corpus <corpus folder>
#include "support/BadFiles.h"
#include "support/OctreeFixtures.h"

#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Set once by main before the seed functions run; Write puts each file below it, in a folder named
// after its harness.
std::filesystem::path corpus;

// An existing folder is no error and the stream truncates on opening, so a second run replaces
// files of the same name instead of adding to them.
void Write(const std::string& harness, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(corpus / harness);
    std::ofstream file(corpus / harness / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes, their first half, and three copies with one bit flipped early, midway and late.
void WriteWithDamage(const std::string& harness, const std::string& name, const Bytes& bytes) {
    Write(harness, name, bytes);
    Write(harness, name + ".cut", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // The remainder below keeps each place inside a short input: with 4 bytes, place 5 becomes 1.
    // The input must not be empty, as there is no remainder by zero.
    const size_t places[] = {5, bytes.size() / 2, bytes.size() - 3};
    for (size_t k = 0; k < 3; ++k) {
        Bytes flipped = bytes;
        // The masks for k = 0, 1, 2 are 4, 8 and 16, so each copy has a different bit flipped as
        // well as a different place.
        flipped[places[k] % bytes.size()] ^= static_cast<uint8_t>(1u << (k + 2));
        Write(harness, name + ".flip" + std::to_string(k), flipped);
    }
}

// A root of 1200 triangles over four quadrant children, so culling splits it.
OctreeContents SplitMesh() {
    OctreeContents mesh;
    mesh.vertexCount = 4;
    // Six floats a vertex: a corner of the square from -1 to 1 in x and z at height 0, then the
    // normal (0, 1, 0).
    mesh.vertices = {-1, 0, -1, 0, 1, 0, 1, 0, -1, 0, 1, 0, 1, 0, 1, 0, 1, 0, -1, 0, 1, 0, 1, 0};
    // The remainders keep the indices below the 4 vertices; triangle 3, for example, is 3, 0, 1.
    for (uint32_t t = 0; t < 1200; ++t) {
        mesh.indices.insert(mesh.indices.end(), {t % 4, (t + 1) % 4, (t + 2) % 4});
    }
    // The children are indices into mesh.nodes, so the order of the pushes matters: the quadrants
    // become nodes 1 to 4 and the empty nodes 5 to 8.
    mesh.nodes.push_back(MakeOctreeNode(0, 1200, {0, 0, 0}, {1, 1, 1}, {1, 2, 3, 4, 5, 6, 7, 8}));
    for (uint32_t q = 0; q < 4; ++q) {
        // Bit 0 of q picks the side in x and bit 1 the side in z: q = 2 gives x = -0.5, z = 0.5
        // and faces 600 to 899. The four ranges together cover the root's 1200 faces.
        float x = q & 1 ? 0.5f : -0.5f, z = q & 2 ? 0.5f : -0.5f;
        mesh.nodes.push_back(MakeOctreeNode(q * 300, 300, {x, 0, z}, {0.5f, 1, 0.5f}));
    }
    // Nodes without faces fill the root's other four child places; its indices 5 to 8 would
    // otherwise point past the node table.
    for (int e = 0; e < 4; ++e) {
        mesh.nodes.push_back(MakeOctreeNode(0, 0, {0, 0, 0}, {0, 0, 0}));
    }
    return mesh;
}

void OctreeSeeds() {
    WriteWithDamage("fuzz_octree_file", "quadrant.octree", EncodeOctree(QuadrantMesh()));
    WriteWithDamage("fuzz_octree_file", "quadrant_textured.octree",
                    EncodeOctree(QuadrantMesh(kOctreeTexturedMagic)));
    Write("fuzz_octree_file", "leaf.octree", EncodeOctree(LeafMesh(40, 30)));
    Write("fuzz_octree_file", "split.octree", EncodeOctree(SplitMesh()));
}

void Bzip2Seeds() {
    WriteWithDamage("fuzz_bzip2", "quadrant.octree.bz2", Bzip2Compress(EncodeOctree(QuadrantMesh())));
    Write("fuzz_bzip2", "empty.bz2", Bzip2Compress({}));
    // Four megabytes of zeros in a few dozen bytes: stopped by the harness's bound.
    Write("fuzz_bzip2", "zeros.bz2", Bzip2Compress(Bytes(4 << 20, 0)));
    // Two complete streams in one file, 20000 bytes and then 2 when unpacked, which stays well
    // below the harness's bound.
    Bytes twice = Bzip2Compress(Bytes(20000, 'a'));
    Bytes second = Bzip2Compress({'b', 'c'});
    twice.insert(twice.end(), second.begin(), second.end());
    Write("fuzz_bzip2", "two_streams.bz2", twice);
}

// Callback of the stb_image_write functions, with the target vector as context. It appends because
// a writer may hand over one picture in several pieces.
void AppendTo(void* context, void* data, int size) {
    auto* bytes = static_cast<Bytes*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

Bytes Pixels(int width, int height, int channels) {
    Bytes pixels(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // The cast keeps the value modulo 256: i = 7 gives 259, stored as 3. As 37 is odd, 256
        // successive bytes are all different.
        pixels[i] = static_cast<uint8_t>(i * 37);
    }
    return pixels;
}

Bytes Png(int width, int height, int channels) {
    Bytes out;
    Bytes pixels = Pixels(width, height, channels);
    stbi_write_png_to_func(AppendTo, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

// A 16-bit greyscale PGM: stb_image reads it with 16-bit components.
Bytes Pgm16(int side) {
    std::string header = "P5\n" + std::to_string(side) + " " + std::to_string(side) + "\n65535\n";
    Bytes out(header.begin(), header.end());
    for (int i = 0; i < side * side; ++i) {
        // High byte first, as PGM stores 16-bit samples: i = 3 gives the bytes 17 and 3, the
        // sample 4355.
        out.push_back(static_cast<uint8_t>(i * 91));
        out.push_back(static_cast<uint8_t>(i));
    }
    return out;
}

void PictureSeeds() {
    const std::string h = "fuzz_source_picture";
    WriteWithDamage(h, "grey16.png", Png(16, 16, 1));
    Write(h, "grey1.png", Png(1, 1, 1));
    Write(h, "rgba8.png", Png(8, 8, 4));
    // An oblong picture and, next, a square one whose side is no power of two; both are small
    // enough for the harness's texture conversion, which takes up to 64 a side.
    Write(h, "wide.png", Png(8, 4, 3));
    Write(h, "twelve.png", Png(12, 12, 1));
    // The header claims 2048 x 2048; refused before anything is decoded.
    Bytes huge = Png(4, 4, 1);
    // 2048 as PNG writes it, high byte first (8 * 256). Width and height stand at bytes 16 and 20,
    // after the signature and the first chunk's length and type.
    const uint8_t side[4] = {0, 0, 8, 0};
    std::memcpy(huge.data() + 16, side, 4);
    std::memcpy(huge.data() + 20, side, 4);
    Write(h, "claims2048.png", huge);
    WriteWithDamage(h, "grey16.pgm", Pgm16(16));
    Bytes pixels = Pixels(16, 16, 3);
    Bytes out;
    stbi_write_jpg_to_func(AppendTo, &out, 16, 16, 3, pixels.data(), 80);
    WriteWithDamage(h, "rgb16.jpg", out);
    // Needed before each reuse of out, since AppendTo would put the next picture behind the last
    // one.
    out.clear();
    stbi_write_bmp_to_func(AppendTo, &out, 4, 4, 3, pixels.data());
    Write(h, "rgb4.bmp", out);
    out.clear();
    stbi_write_tga_to_func(AppendTo, &out, 4, 4, 4, pixels.data());
    Write(h, "rgba4.tga", out);
    std::vector<float> light(4 * 4 * 3, 0.25f);
    out.clear();
    stbi_write_hdr_to_func(AppendTo, &out, 4, 4, 3, light.data());
    Write(h, "light4.hdr", out);
    // The smallest GIF: one white pixel.
    Write(h, "white1.gif", {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0,   0,
                            0,   0x2c, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,    0,    0x3b});
    Write(h, "text.txt", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    // Files that broke the earlier decoder, and the formats it read wrongly.
    Write(h, "fault_hdr_cut.hdr", HdrCutShort());
    Write(h, "fault_undefined_huffman.jpg", JpegWithUndefinedHuffmanTable());
    Write(h, "fault_oversized_huffman.jpg", JpegWithOversizedHuffmanTable());
    Write(h, "fault_float_matte.psd", PsdWithFloatMatte());
    Write(h, "fault_overflowing_width.pgm", PgmWithOverflowingWidth());
    Write(h, "fault_claims100000.png", PngClaimingSize(100000, 100000));
    Write(h, "fault_claims5000.ppm", PpmHeader(5000, 5000));
    Write(h, "fault_max15.pgm", Pgm(4, 15, std::vector<uint16_t>(16, 15)));
    Write(h, "fault_top_down.bmp", Bmp24(4, 4, Pixels(4, 4, 3), true));
    // The samples, 4 * 4 * 3 = 48 of them, are 1.5: the harness allows values above 1 only in a
    // TIFF.
    WriteWithDamage(h, "float.tif", Tiff(4, 4, 3, 32, std::vector<double>(48, 1.5)));
}

// The layout has to follow the order in which the harness takes its values; a field added on one
// side alone would shift all that come after it.
void SubdivisionSeeds() {
    // Level, steps, h, f, seed, then samples.
    auto seed = [](uint8_t level, uint8_t steps, float h, float f, int32_t seed, size_t samples) {
        // The harness reduces level modulo 11 and steps modulo 11 - level. The pairs used here
        // pass unchanged: level 3 with 3 steps is a side of 8 built up to 64.
        Bytes bytes{level, steps};
        auto put = [&bytes](const void* value, size_t size) {
            bytes.insert(bytes.end(), static_cast<const uint8_t*>(value),
                         static_cast<const uint8_t*>(value) + size);
        };
        put(&h, 4);
        put(&f, 4);
        put(&seed, 4);
        for (size_t i = 0; i < samples; ++i) {
            bytes.push_back(static_cast<uint8_t>(i * 13));
        }
        return bytes;
    };
    const std::string h = "fuzz_subdivision";
    // The last argument is the side squared, one byte for each source sample: level 0 has 1, level
    // 4 has 16 * 16 = 256.
    Write(h, "one_sample_four_steps", seed(0, 4, 1.0f, 0.5f, -1, 1));
    Write(h, "two_one_step", seed(1, 1, 1.0f, 0.5f, -12345, 4));
    Write(h, "sixteen_no_step", seed(4, 0, 1.0f, 0.5f, -7, 256));
    Write(h, "eight_three_steps", seed(3, 3, 0.3f, 2.0f, 99, 64));
    Write(h, "rough", seed(2, 2, -4.0f, 1e30f, 0, 16));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    corpus = argv[1];
    OctreeSeeds();
    Bzip2Seeds();
    PictureSeeds();
    SubdivisionSeeds();
    return 0;
}
