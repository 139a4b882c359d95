// Engine outputs against writing the same bytes with fwrite: the splat, normal and colour maps and
// the OpenEXR height map of a 4096 map (splat_4096, normal_4096, colour_4096, exr_4096), and a 1024
// mesh simplified to a 0.5-unit vertical error (simplify_1024_ms, simplify_1024_triangles). The
// bytes are the raw pixels of every file written (RGBA 8-bit is 4 a pixel, and so on), the bytes the
// maps are whatever their compression makes of them; NAME_file_bytes is the same time against
// fwrite of the files as written. Medians of three exports and of five writes.
#include "image/PictureDecoding.h"
#include "terrain/ColourMapExport.h"
#include "terrain/ExrExport.h"
#include "terrain/NormalMapExport.h"
#include "terrain/Random.h"
#include "terrain/SplatMapExport.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainSimplification.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef HILLSCAPE_RESOURCE_DIR
#error "HILLSCAPE_RESOURCE_DIR names the folder of the terrain textures"
#endif

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

SubdividedHeightMap Map(uint8_t steps) {
    std::vector<float> source(256 * 256);
    for (size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    }
    DiscardSpareDeviate();
    int32_t seed = -42;
    return SubdivideHeightMap(source, 256, steps, 1.0f, 0.5f, &seed);
}

// Median seconds of fwrite of size bytes to path, five runs after one that is not timed.
double FwriteSeconds(const std::string& path, size_t size) {
    const std::vector<char> bytes(size, 'x');
    WriteBytes(path, bytes);
    std::vector<double> writes;
    for (int run = 0; run < 5; ++run) {
        writes.push_back(Seconds([&] { WriteBytes(path, bytes); }));
    }
    std::filesystem::remove(path);
    return Median(writes);
}

// The export's time over fwrite's for the raw pixel bytes of its maps, and for the bytes of the files.
void Compare(const char* name, const std::vector<std::string>& files, size_t rawBytes,
             const std::function<void()>& write) {
    write();
    size_t size = 0;
    for (const std::string& file : files) {
        size += std::filesystem::file_size(file);
    }
    std::vector<double> exports;
    for (int run = 0; run < 3; ++run) {
        exports.push_back(Seconds(write));
    }
    const double exported = Median(exports);
    const std::string plain = files.front() + ".fwrite";
    const double raw = FwriteSeconds(plain, rawBytes);
    const double filed = FwriteSeconds(plain, size);
    std::printf("%s %.3f\n", name, exported / raw);
    std::printf("%s_file_bytes %.3f\n", name, exported / filed);
    std::fprintf(stderr,
                 "%s: export %.1f ms; fwrite of the %zu raw bytes %.1f ms, of the %zu file bytes %.1f ms\n",
                 name, exported * 1000.0, rawBytes, raw * 1000.0, size, filed * 1000.0);
    for (const std::string& file : files) {
        std::filesystem::remove(file);
    }
}

} // namespace

int main() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    auto path = [&](const char* name) {
        return (folder / (std::string("hillscape-bench-") + name)).string();
    };
    {
        const SubdividedHeightMap map = Map(4);
        const HeightMapView view{map.samples, map.size};
        const MeshSettings mesh;
        const std::string splat = path("splat.png");
        std::vector<std::string> splatFiles{splat};
        for (const std::string& layer : SplatLayerPaths(splat)) {
            splatFiles.push_back(layer);
        }
        const size_t pixels = size_t{map.size} * map.size;
        // RGBA and one grey file per layer.
        Compare("splat_4096", splatFiles, pixels * 8, [&] {
            WriteSplatMaps(splat, {view, mesh, {}, {}}, SplatRules{});
        });
        Compare("normal_4096", {path("normal.png")}, pixels * 3,
                [&] { WriteNormalMap(path("normal.png"), view, mesh, {}); });
        std::vector<MipmappedTexture> loaded;
        for (const char* name : kTerrainTextureNames) {
            const PictureDecode decoded =
                DecodePictureFile(std::string(HILLSCAPE_RESOURCE_DIR) + "/" + name + ".png", 8192);
            loaded.emplace_back(*decoded.picture);
        }
        const std::array<MipmappedTexture, 5> textures{loaded[0], loaded[1], loaded[2], loaded[3], loaded[4]};
        Compare("colour_4096", {path("colour.png")}, pixels * 3,
                [&] { WriteColourMap(path("colour.png"), view, mesh, textures); });
        Compare("exr_4096", {path("map.exr")}, pixels * sizeof(float),
                [&] { WriteHeightMapExr(path("map.exr"), view); });
    }
    const SubdividedHeightMap map = Map(2);
    const TerrainSurface surface({map.samples, map.size}, MeshSettings{});
    SimplifiedTerrain simplified;
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        times.push_back(Seconds([&] { simplified = SimplifyTerrain(surface, {.largestError = 0.5f}); }));
    }
    std::printf("simplify_1024_ms %.1f\n", Median(times) * 1000.0);
    std::printf("simplify_1024_triangles %zu\n", simplified.triangleCount());
    std::fprintf(stderr, "simplify_1024: %zu of %zu triangles, largest vertical error %.3f\n",
                 simplified.triangleCount(), surface.triangleCount(),
                 static_cast<double>(simplified.largestError));
    return 0;
}
