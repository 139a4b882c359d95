// Exports of a 1024 x 1024 map against writing the same number of bytes with fwrite: E1 for each
// height-map format, E2 for each mesh format. Each side is timed in alternating pairs; medians.
#include "terrain/Random.h"
#include "terrain/Subdivision.h"
#include "terrain/TerrainExport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The steady clock never steps backwards, so a change of the system time during a run can't
// distort the result.
double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes its own copy to sort, so the caller's list keeps its order. The list must not be empty;
// seven values give index 3, the fourth smallest, and an even count gives the upper of the two
// middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Opening with "wb" empties an existing file, and fclose flushes stdio's buffer, so a timing
// around this call covers the open, the write and the close.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace

int main() {
    std::vector<float> source(256 * 256);
    for (size_t i = 0; i < source.size(); ++i) {
        // Repeatable heights from 0 to 1 in hundredths: i = 3 gives 111 % 101 = 10, so 0.10.
        source[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    }
    DiscardSpareDeviate();
    int32_t seed = -42;
    // Two steps double the side twice, from 256 to 1024.
    const SubdividedHeightMap map = SubdivideHeightMap(source, 256, 2, 1.0f, 0.5f, &seed);
    const HeightMapView view{map.samples, map.size};
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    struct Case {
        const char* figure;
        const char* name;
        bool mesh;
    };
    for (const Case& c :
         {Case{"E1", "map.png", false}, Case{"E1", "map.r16", false}, Case{"E1", "map.tif", false},
          Case{"E2", "terrain.glb", true}, Case{"E2", "terrain.stl", true}}) {
        const std::string path = (folder / (std::string("hillscape-bench-") + c.name)).string();
        const std::string plain = path + ".fwrite";
        // Cases of one kind differ in the path alone, so the file's extension is what tells the
        // formats apart.
        auto exportOnce = [&] {
            if (c.mesh) {
                ExportMesh(path, view, MeshSettings{});
            } else {
                ExportHeightMap(path, view);
            }
        };
        // This untimed export has to come first: the size of the file it leaves sets how many
        // bytes fwrite gets.
        exportOnce();
        const std::vector<char> bytes(std::filesystem::file_size(path), 'x');
        std::vector<double> exports, writes;
        for (int run = 0; run < 7; ++run) {
            exports.push_back(Seconds(exportOnce));
            writes.push_back(Seconds([&] { WriteBytes(plain, bytes); }));
        }
        // Each side's median is taken on its own, so the printed ratio may come from two different
        // runs.
        const double exported = Median(exports);
        const double written = Median(writes);
        std::printf("%s %s %.3f (export %.1f ms, fwrite of %zu bytes %.1f ms)\n", c.figure, c.name,
                    exported / written, exported * 1000.0, bytes.size(), written * 1000.0);
        std::filesystem::remove(path);
        std::filesystem::remove(plain);
    }
    return 0;
}
