/*
 * Writes each kind of map three times under different threading and compares the files byte for
 * byte. The first two runs differ in the size of the TBB arena, the third in OpenEXR's global
 * pool. The one-thread file is the yardstick for the other two, so no stored reference is needed.
 */
#include "terrain/ColourMapExport.h"
#include "terrain/ExrExport.h"
#include "terrain/NormalMapExport.h"
#include "terrain/SplatMapExport.h"

#include "support/MapFixtures.h"
#include "support/TemporaryFolder.h"

#include <ImfThreading.h>
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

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

// Each map is written on one thread and on many, and by OpenEXR with and without its pool: the
// same bytes every time.
TEST(MapThreadCount, EveryMapIsTheSameBytesOnAnyNumberOfThreads) {
    constexpr uint32_t kSide = 300;
    const std::vector<float> heights = HillyHeights(kSide);
    const HeightMapView view{heights, kSide};
    const MeshSettings mesh;
    const std::vector<float> flow = FlowMask(heights.size()), deposition = DepositionMask(heights.size());
    const std::array<MipmappedTexture, 5> textures = ShadedTextures();
    struct Case {
        const char* what;
        // The writers capture the heights, masks and textures by reference, so those must outlive
        // the list of cases.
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
            // Later cases reuse these names and write over the files, so each case is compared
            // before the next one starts.
            const std::string path = folder.file(std::to_string(threads) + extension);
            // The arena caps how many threads may join the TBB work started inside it; execute
            // returns only when the write is done.
            tbb::task_arena(threads).execute([&] { c.write(path); });
            written.push_back(path);
        }
        const int pool = Imf::globalThreadCount();
        // Flips the pool to the state the first two runs did not have: none becomes 4 threads, any
        // other count becomes none.
        Imf::setGlobalThreadCount(pool == 0 ? 4 : 0);
        written.push_back(folder.file("pool" + extension));
        c.write(written.back());
        // The count belongs to the whole process, so it is put back before the next case and any
        // later test.
        Imf::setGlobalThreadCount(pool);
        for (size_t i = 1; i < written.size(); ++i) {
            EXPECT_EQ(Bytes(written[i]), Bytes(written[0])) << written[i];
            // A splat map is several files: the layers lie beside the main one, at paths derived
            // from its path, and would otherwise go unchecked.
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
