#include "image/PictureDecoding.h"
#include "terrain/ColourMapExport.h"
#include "terrain/NormalMapExport.h"
#include "terrain/SplatMapExport.h"

#include "support/MapFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The maps of a small fixture as they were before their writers were made faster (tests/unit/maps):
// however the pixels are computed or deflated, and on any number of threads, they decode to the same
// components. Nearest and linear filtering, low and high water, with and without masks.
TEST(MapReference, EveryMapDecodesToItsReferencePixels) {
    constexpr uint32_t kSide = 131;
    const std::vector<float> heights = HillyHeights(kSide);
    const HeightMapView view{heights, kSide};
    const std::vector<float> flow = FlowMask(heights.size()), deposition = DepositionMask(heights.size());
    const std::array<MipmappedTexture, 5> textures = ShadedTextures();
    const MeshSettings nearest;
    const MeshSettings linear{.waterHeight = 0.35f, .filterBilinearily = true};
    struct Case {
        const char* name; // the reference's file, and for a splat map the stem of its layers'
        std::function<void(const std::string&)> write;
    };
    const std::vector<Case> cases = {
        {"splat.png",
         [&](const std::string& path) {
             WriteSplatMaps(path, {view, nearest, flow, deposition}, SplatRules{});
         }},
        {"splat-linear.png",
         [&](const std::string& path) {
             WriteSplatMaps(path, {view, linear, {}, {}}, SplatRules{});
         }},
        {"normal.png", [&](const std::string& path) { WriteNormalMap(path, view, nearest, {}); }},
        {"normal-16-directx.png",
         [&](const std::string& path) {
             WriteNormalMap(path, view, linear, {16, NormalConvention::DirectX});
         }},
        {"colour.png", [&](const std::string& path) { WriteColourMap(path, view, nearest, textures); }},
        {"colour-linear.png", [&](const std::string& path) { WriteColourMap(path, view, linear, textures); }},
    };
    const std::string references = std::string(HILLSCAPE_SOURCE_DIR) + "/tests/unit/maps/";
    TemporaryFolder folder;
    for (const Case& c : cases) {
        for (int threads : {1, 8}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(threads) + " threads");
            const std::string path = folder.file(c.name);
            tbb::task_arena(threads).execute([&] { c.write(path); });
            std::vector<std::pair<std::string, std::string>> files{{path, references + c.name}};
            if (std::string(c.name).starts_with("splat")) {
                for (size_t layer = 0; layer < 4; ++layer) {
                    files.emplace_back(SplatLayerPaths(path)[layer],
                                       SplatLayerPaths(references + c.name)[layer]);
                }
            }
            for (const auto& [written, reference] : files) {
                const PictureDecode got = DecodePictureFile(written, kSide);
                const PictureDecode expected = DecodePictureFile(reference, kSide);
                ASSERT_TRUE(got.picture && expected.picture) << reference << ": " << expected.reason;
                EXPECT_TRUE(got.picture->components() == expected.picture->components()) << reference;
            }
        }
    }
}

} // namespace
