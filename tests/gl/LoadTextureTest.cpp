/*
 * Writes small picture files to a temporary resource folder, loads them with LoadTexture and reads
 * sizes, parameters and texels back from GL. The read-back helpers query whatever texture is bound
 * to the active unit, so they rely on LoadTexture leaving its new texture bound there. The fixture
 * collects the textures and removes them and the folder after each test. Fatal cases run in a
 * child process and are judged by exit code and stderr text.
 */
#include "engine/LoadTexture.h"

#include "engine/Resources.h"
#include "support/BadFiles.h"
#include "support/TestPlatform.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <stb_image_write.h>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

// Holds width * height * channels bytes with no padding between rows, which is the stride write()
// passes on. One or two channels mean grey without or with alpha, three or four mean colour.
struct Picture {
    int width;
    int height;
    int channels;
    Pixels pixels; // top row first
};

// A level that was never specified reports width 0, which is how a test tells that no mipmaps
// exist.
GLint LevelParameter(GLint level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

GLint TextureParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The bound texture's texels of one level as RGBA bytes, first row first.
Pixels TexImage(GLint level) {
    Pixels texels(static_cast<size_t>(LevelParameter(level, GL_TEXTURE_WIDTH) *
                                      LevelParameter(level, GL_TEXTURE_HEIGHT) * 4));
    // The vector is sized for rows without padding. 4 is GL's default alignment and is put back
    // for other code.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return texels;
}

class LoadTextureTest : public testing::Test {
  protected:
    void SetUp() override { folder = testPlatform().useTemporaryResources(); }
    void TearDown() override {
        // The build's resources are chosen again after the folder is gone, so that later tests
        // don't look for files in it.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        std::filesystem::remove_all(folder);
        testPlatform().useBuildResources();
    }
    std::string write(const Picture& picture) {
        // The counter gives each picture of a test its own file, so a second write can't replace
        // the first.
        const std::string path = (folder / ("picture" + std::to_string(++count) + ".png")).string();
        // A fatal assertion needs a void function, so a failed write is reported here and the path
        // is returned all the same.
        EXPECT_NE(stbi_write_png(path.c_str(), picture.width, picture.height, picture.channels,
                                 picture.pixels.data(), picture.width * picture.channels),
                  0);
        return path;
    }
    // The defaults, nearest filtering and no mipmaps, make a texture with a single level complete.
    // The texture stays bound for the helpers above, and TearDown deletes it.
    GLuint load(const std::string& path, GLint minFilter = GL_NEAREST, GLint generateMipmaps = 0,
                float anisotropy = 0.0f) {
        textures.push_back(LoadTexture(path, minFilter, GL_NEAREST, generateMipmaps, anisotropy));
        return textures.back();
    }
    std::filesystem::path folder;
    std::vector<GLuint> textures;
    int count = 0;
};

// The pixel has one byte per channel and the texel is the RGBA result. The name becomes part of
// the test's name, so it may hold only letters and digits.
struct PixelCase {
    const char* name;
    int channels;
    Pixels pixel;
    Pixels texel;
};

class LoadTexturePixelTest : public LoadTextureTest, public testing::WithParamInterface<PixelCase> {};

} // namespace

TEST_P(LoadTexturePixelTest, StoresPremultipliedRgba) {
    const PixelCase& pixel = GetParam();
    // A single pixel makes the whole level four bytes. GreyWithAlpha shows both steps: 200 * 51 /
    // 255 = 40, and that grey fills all three colour channels beside the alpha of 51.
    load(write({1, 1, pixel.channels, pixel.pixel}));
    EXPECT_EQ(TexImage(0), pixel.texel);
}

// Colour times alpha / 255, rounded: 100 * 128 / 255 = 50.2 and 3 * 128 / 255 = 1.51.
INSTANTIATE_TEST_SUITE_P(LoadTexture, LoadTexturePixelTest,
                         testing::Values(PixelCase{"OpaqueGrey", 1, {137}, {137, 137, 137, 255}},
                                         PixelCase{"GreyWithAlpha", 2, {200, 51}, {40, 40, 40, 51}},
                                         PixelCase{"OpaqueColour", 3, {10, 20, 30}, {10, 20, 30, 255}},
                                         PixelCase{
                                             "HalfTransparent", 4, {255, 100, 3, 128}, {128, 50, 2, 128}},
                                         PixelCase{"Transparent", 4, {90, 80, 70, 0}, {0, 0, 0, 0}}),
                         [](const testing::TestParamInfo<PixelCase>& test) { return test.param.name; });

TEST_F(LoadTextureTest, KeepsSizeAndPutsTheTopRowFirst) {
    // Three columns, five rows, every pixel different; the top row is the first in memory.
    Picture picture{3, 5, 3, {}};
    // Red runs from 0 to 140 and blue from 200 down to 186, so nothing overflows a byte. A picture
    // loaded upside down would start with the last row, whose first red is 120. A row is 9 bytes,
    // not a multiple of four, so wrongly assumed padding would shift the rows.
    for (int i = 0; i < 3 * 5; ++i) {
        picture.pixels.insert(picture.pixels.end(),
                              {static_cast<uint8_t>(10 * i), 7, static_cast<uint8_t>(200 - i)});
    }
    load(write(picture));
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 3);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 5);
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    Pixels expected;
    // The file has no alpha, so each texel gets 255 and premultiplying leaves its colour as it
    // was.
    for (size_t i = 0; i < picture.pixels.size(); i += 3) {
        expected.insert(expected.end(),
                        {picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2], 255});
    }
    EXPECT_EQ(TexImage(0), expected);
}

TEST_F(LoadTextureTest, StaysBoundToTheActiveUnitWithTheGivenFilters) {
    const std::string path = write({2, 2, 1, Pixels(4, 9)});
    // Unit 7: the terrain keeps its textures on units 1 to 6 for the whole run.
    glActiveTexture(GL_TEXTURE7);
    // Called directly because load() fixes the magnifying filter at GL_NEAREST. The two filters
    // differ here, so swapping them would be noticed.
    const GLuint texture = LoadTexture(path, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 1, 0.0f);
    textures.push_back(texture);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TextureParameter(GL_GENERATE_MIPMAP), GL_TRUE);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    // Unit 7 is emptied while it is still active, since TearDown unbinds on the active unit alone.
    // Unit 0 is GL's default and what the other tests use.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(LoadTextureTest, MipmapChainIsCompleteAtOnce) {
    // Averaging one uniform opaque colour gives that colour again, so the smallest level can be
    // compared exactly.
    const Pixels colour{40, 120, 220, 255};
    Picture picture{4, 4, 4, {}};
    for (int i = 0; i < 16; ++i) {
        picture.pixels.insert(picture.pixels.end(), colour.begin(), colour.end());
    }
    load(write(picture), GL_LINEAR_MIPMAP_LINEAR, 1);
    // 4x4 halves to 2x2 and then to 1x1, so level 2 is the last. Nothing is drawn before it is
    // read.
    EXPECT_EQ(LevelParameter(2, GL_TEXTURE_WIDTH), 1);
    EXPECT_EQ(LevelParameter(2, GL_TEXTURE_HEIGHT), 1);
    EXPECT_EQ(TexImage(2), colour);
}

TEST_F(LoadTextureTest, NoMipmapsWithoutGeneration) {
    load(write({4, 4, 1, Pixels(16, 9)}), GL_LINEAR, 0);
    EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH), 0);
}

// Where the request isn't above one, the stored value is GL's default of 1.
struct AnisotropyCase {
    const char* name;
    float requested;
    float stored;
};

class LoadTextureAnisotropyTest : public LoadTextureTest,
                                  public testing::WithParamInterface<AnisotropyCase> {};

TEST_P(LoadTextureAnisotropyTest, SetOnlyAboveOne) {
    load(write({1, 1, 1, {9}}), GL_LINEAR, 0, GetParam().requested);
    // No case expects 0, so a failed query can't pass.
    GLfloat anisotropy = 0.0f;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    EXPECT_EQ(anisotropy, GetParam().stored);
}

// One is the boundary and is left at the default either way. GL rejects values below 1, and NaN
// fails every ordered comparison, so a plain "greater than one" test keeps it out too.
INSTANTIATE_TEST_SUITE_P(
    LoadTexture, LoadTextureAnisotropyTest,
    testing::Values(AnisotropyCase{"Four", 4.0f, 4.0f}, AnisotropyCase{"OneAndAHalf", 1.5f, 1.5f},
                    AnisotropyCase{"One", 1.0f, 1.0f}, AnisotropyCase{"Zero", 0.0f, 1.0f},
                    AnisotropyCase{"Negative", -2.0f, 1.0f},
                    AnisotropyCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 1.0f}),
    [](const testing::TestParamInfo<AnisotropyCase>& test) { return test.param.name; });

using LoadTextureDeathTest = LoadTextureTest;

// Chosen by its first bytes: a 16-bit PGM named like a PNG is read in bounds and scaled to 8 bits.
TEST_F(LoadTextureTest, SixteenBitPgmNamedPngIsReadAsPgm) {
    // The high byte of 0x8000 is 0x80, or 128, the value each colour channel must have below.
    const Bytes pgm = Pgm16(4, 0x8000);
    const std::filesystem::path path = folder / "water.png";
    WriteFile(path, std::string(pgm.begin(), pgm.end()));
    load(path.string());
    EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 4);
    const Pixels texels = TexImage(0);
    for (size_t i = 0; i < texels.size(); i += 4) {
        ASSERT_EQ(Pixels(texels.begin() + i, texels.begin() + i + 4), (Pixels{128, 128, 128, 255})) << i;
    }
}

TEST_F(LoadTextureDeathTest, AbsentPathIsFatal) {
    EXPECT_EXIT(LoadTexture(std::nullopt, GL_LINEAR, GL_LINEAR, 0, 0.0f), testing::ExitedWithCode(1),
                testing::EndsWith("Error: can't load nil texture"));
}

TEST_F(LoadTextureDeathTest, UnreadableFilesAreFatalAndNamed) {
    const std::filesystem::path text = folder / "notes.png";
    WriteFile(text, "not a picture at all\n");
    const std::filesystem::path truncated = folder / "truncated.png";
    const std::string png = write({8, 8, 3, Pixels(8 * 8 * 3, 77)});
    const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(png);
    ASSERT_TRUE(bytes.has_value());
    // Half the bytes still begin with the PNG signature, so this fails for its missing rest, while
    // the text file fails for being no known format.
    WriteFile(truncated, std::string(bytes->begin(), bytes->begin() + bytes->size() / 2));
    // Files that broke the earlier decoder, refused with the reason of the one their bytes choose.
    const std::pair<const char*, Bytes> hostile[] = {
        {"cut", HdrCutShort()},
        {"huffman", JpegWithOversizedHuffmanTable()},
        {"overflow", PgmWithOverflowingWidth()},
        {"claims-huge", PngClaimingSize(100000, 100000)},
    };
    for (const auto& [name, contents] : hostile) {
        // All get the .png ending, whatever format their bytes are in.
        WriteFile(folder / (std::string(name) + ".png"), std::string(contents.begin(), contents.end()));
    }
    // The child process makes its own folder, so only the file name is known here.
    for (const char* name : {"notes", "truncated", "missing", "cut", "huffman", "overflow", "claims-huge"}) {
        const std::string path = (folder / (std::string(name) + ".png")).string();
        // "missing" was never written, so it covers a file that can't be opened. The slash before
        // the name makes the whole file name count, and "[^\n]+" demands a reason after it.
        EXPECT_EXIT(LoadTexture(path, GL_LINEAR, GL_LINEAR, 0, 0.0f), testing::ExitedWithCode(1),
                    testing::ContainsRegex(std::string("Error: can't load texture /[^\n]*/") + name +
                                           "\\.png: [^\n]+\n"))
            << path;
    }
}
