// Engine outputs against writing the same bytes with fwrite: the splat, normal and colour maps and
// the OpenEXR height map of a 4096 map (splat_4096, normal_4096, colour_4096, exr_4096), and a 1024
// mesh simplified to a 0.5-unit vertical error (simplify_1024_ms, simplify_1024_triangles). The
// bytes are the raw pixels of every file written (RGBA 8-bit is 4 a pixel, and so on), the bytes the
// maps are whatever their compression makes of them; NAME_file_bytes is the same time against
// fwrite of the files as written. The export and fwrite of its raw bytes are timed in turns, seven
// of each (PairedTiming), so a machine whose load changes weighs on both alike; the figures are
// ratios of medians.
#include "PairedTiming.h"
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
#include <thread>
#include <time.h>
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

constexpr int kTurns = 7;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The export's time over fwrite's for the raw pixel bytes of its maps, and for the bytes of the files.
void Compare(const char* name, const std::vector<std::string>& files, size_t rawBytes,
             const std::function<void()>& write) {
    write();
    size_t size = 0;
    for (const std::string& file : files) {
        size += std::filesystem::file_size(file);
    }
    const std::string plain = files.front() + ".fwrite";
    const std::vector<char> raw(rawBytes, 'x');
    const std::vector<char> filed(size, 'x');
    WriteBytes(plain, raw); // the first write of a new file, not timed
    PairedTiming turns;
    std::vector<double> fileWrites;
    std::vector<double> cpu; // of every thread, so its share of the wall time says how many cores it had
    for (int turn = 0; turn < kTurns; ++turn) {
        turns.sample(
            [&] {
                const double start = ProcessCpuSeconds();
                write();
                cpu.push_back(ProcessCpuSeconds() - start);
            },
            [&] { WriteBytes(plain, raw); });
        fileWrites.push_back(Seconds([&] { WriteBytes(plain, filed); }));
    }
    std::filesystem::remove(plain);
    const double exported = turns.first();
    std::printf("%s %.3f\n", name, turns.ratio());
    std::printf("%s_file_bytes %.3f\n", name, exported / Median(fileWrites));
    std::fprintf(
        stderr, "%s: export %.1f ms; fwrite of the %zu raw bytes %.1f ms, of the %zu file bytes %.1f ms\n",
        name, exported * 1000.0, rawBytes, turns.second() * 1000.0, size, Median(fileWrites) * 1000.0);
    const double cores = std::thread::hardware_concurrency();
    std::fprintf(stderr,
                 "%s: the export's CPU time %.1f ms, %.1f cores of %.0f; on every core %.2f x fwrite\n", name,
                 Median(cpu) * 1000.0, Median(cpu) / exported, cores, Median(cpu) / cores / turns.second());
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
