#include "terrain/ColourMapExport.h"
#include "terrain/ExrExport.h"
#include "terrain/NormalMapExport.h"
#include "terrain/SplatMapExport.h"

#include "support/TemporaryFolder.h"

#include <ImfThreading.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A map of 300 a side (several deflate strips and EXR line buffers) with hills and steep sides.
std::vector<float> Heights(uint32_t side) {
    std::vector<float> heights(size_t{side} * side);
    for (size_t i = 0; i < heights.size(); ++i) {
        const float x = static_cast<float>(i % side) / side, y = static_cast<float>(i / side) / side;
        heights[i] =
            0.5f + 0.4f * std::sin(23.0f * x) * std::cos(17.0f * y) + 0.1f * std::sin(200.0f * x * y);
    }
    return heights;
}

MipmappedTexture Texture(uint8_t shade) {
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(shade + (i * 37) % 50);
    }
    return MipmappedTexture(Picture(16, 16, 3, std::move(rgb), 255.0f));
}

// Each map is written on one thread and on many, and by OpenEXR with and without its pool: the
// same bytes every time.
TEST(MapThreadCount, EveryMapIsTheSameBytesOnAnyNumberOfThreads) {
    constexpr uint32_t kSide = 300;
    const std::vector<float> heights = Heights(kSide);
    const HeightMapView view{heights, kSide};
    const MeshSettings mesh;
    std::vector<float> flow(heights.size()), deposition(heights.size());
    for (size_t i = 0; i < heights.size(); ++i) {
        flow[i] = static_cast<float>(i % 97);
        deposition[i] = static_cast<float>(i % 13) * 0.01f;
    }
    const std::array<MipmappedTexture, 5> textures{Texture(0), Texture(40), Texture(80), Texture(120),
                                                   Texture(160)};
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
    };
    const std::vector<Case> cases = {
        {"splat",
         [&](const std::string& path) {
             WriteSplatMaps(path, {view, mesh, flow, deposition}, SplatRules{});
         }},
        {"normal 16-bit", [&](const std::string& path) { WriteNormalMap(path, view, mesh, {16}); }},
        {"colour", [&](const std::string& path) { WriteColourMap(path, view, mesh, textures); }},
        {"exr", [&](const std::string& path) { WriteHeightMapExr(path, view); }},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool exr = std::string(c.what) == "exr";
        const std::string extension = exr ? ".exr" : ".png";
        std::vector<std::string> written;
        for (int threads : {1, 8}) {
            const std::string path = folder.file(std::to_string(threads) + extension);
            tbb::task_arena(threads).execute([&] { c.write(path); });
            written.push_back(path);
        }
        const int pool = Imf::globalThreadCount();
        Imf::setGlobalThreadCount(pool == 0 ? 4 : 0);
        written.push_back(folder.file("pool" + extension));
        c.write(written.back());
        Imf::setGlobalThreadCount(pool);
        for (size_t i = 1; i < written.size(); ++i) {
            EXPECT_EQ(Bytes(written[i]), Bytes(written[0])) << written[i];
            if (std::string(c.what) == "splat") {
                for (size_t layer = 0; layer < kSplatLayerNames.size(); ++layer) {
                    EXPECT_EQ(Bytes(SplatLayerPaths(written[i])[layer]),
                              Bytes(SplatLayerPaths(written[0])[layer]))
                        << kSplatLayerNames[layer];
                }
            }
        }
    }
}

} // namespace
