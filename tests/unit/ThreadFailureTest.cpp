// Erosion and every other parallel path when threads cannot start: this binary puts its own
// pthread_create in front of the C library's (std::thread and oneTBB both call it). It fails with
// EAGAIN, as when memory for stacks or the limit of processes runs out, while a given number of
// threads it started are still alive, or once a given number of starts have been made (the limit
// reached by others meanwhile). Each case runs in a fresh process, whose oneTBB has started no worker
// yet.
#include "app/BatchExport.h"
#include "app/TerrainLod.h"
#include "support/BadFiles.h"
#include "support/TemporaryFolder.h"
#include "terrain/BackgroundErosion.h"
#include "terrain/Erosion.h"
#include "terrain/WorldBuild.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
std::atomic<int> threadsLeft{INT_MAX};
std::atomic<int> startsLeft{INT_MAX};

struct Start {
    void* (*routine)(void*);
    void* argument;
};

// The thread's own routine, then its place given back.
void* RunAndGiveBack(void* start) {
    const std::unique_ptr<Start> own(static_cast<Start*>(start));
    void* result = own->routine(own->argument);
    threadsLeft.fetch_add(1);
    return result;
}
} // namespace

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// clang's AddressSanitizer links its pthread_create into this binary, where the one below replaces it:
// the threads must still start through it, or the sanitizer knows nothing of them (their stacks
// unwatched, what they hold reported as leaked). Elsewhere the next pthread_create is the C library's,
// or gcc's sanitizer library's.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace {
Create NextCreate() {
    if (__interceptor_pthread_create != nullptr)
        return __interceptor_pthread_create;
    return reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
}
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    static const Create create = NextCreate();
    if (startsLeft.fetch_sub(1) <= 0) {
        startsLeft.fetch_add(1);
        return EAGAIN;
    }
    if (threadsLeft.fetch_sub(1) <= 0) {
        threadsLeft.fetch_add(1);
        return EAGAIN;
    }
    const int error = create(thread, attributes, RunAndGiveBack, new Start{routine, argument});
    if (error != 0)
        threadsLeft.fetch_add(1);
    return error;
}

namespace {

struct Map {
    std::vector<float> heights;
    uint16_t size;
};

Map Ridges(uint16_t size) {
    Map map{std::vector<float>(size_t{size} * size), size};
    for (size_t i = 0; i < map.heights.size(); ++i)
        map.heights[i] = 0.5f + 0.4f * std::sin(0.37f * float(i % size)) * std::cos(0.23f * float(i / size));
    return map;
}

ErosionSettings Hydraulic() {
    ErosionSettings settings;
    settings.hydraulic = true;
    settings.thermal = true;
    settings.steps = 4;
    return settings;
}

// The bytes of the floats, so that equal means equal to the bit.
std::string BitsOf(const std::vector<float>& values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// Made with the limit set to `allowed`, then again with no limit: exits 0 when both give the same
// bytes, and some (empty is a run that failed).
template <class Make> [[noreturn]] void SameUnderLimit(std::atomic<int>& limit, int allowed, Make make) {
    limit = allowed;
    const std::string limited = make();
    limit += INT_MAX / 2;
    const std::string free = make();
    std::exit(!limited.empty() && limited == free ? 0 : 1);
}

// The map eroded with the limit set to `allowed`, then again with no limit.
template <class Erode> [[noreturn]] void ErodeUnderLimit(std::atomic<int>& limit, int allowed, Erode erode) {
    SameUnderLimit(limit, allowed, [&] { return BitsOf(erode(Ridges(64))); });
}

template <class Erode> [[noreturn]] void ErodeWithThreadsLeft(int allowed, Erode erode) {
    ErodeUnderLimit(threadsLeft, allowed, erode);
}

// Every file in the folder, by name, with its bytes.
std::string FolderBytes(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        bytes += file.filename().string() + "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    }
    return bytes;
}

// Batch mode's subdivision, erosion and every export, the mesh simplified in tiles: the files it
// wrote, or nothing when it failed. Each run in the same folder, emptied first, since the recipe
// beside the exports names their paths.
std::string BatchExportFiles() {
    static const TemporaryFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        std::filesystem::remove_all(entry.path());
    Options options;
    options.seed = 7;
    options.erosion.hydraulic = true;
    options.erosion.steps = 2;
    options.heightMapExport = folder.file("map.png");
    options.meshExport = folder.file("terrain.glb");
    options.simplify.largestError = 0.01f;
    options.simplify.tiles = 2;
    options.splatExport = folder.file("splat.png");
    options.normalMapExport = folder.file("normal.png");
    options.colourMapExport = folder.file("colour.png");
    std::ostringstream out, err;
    return BatchExport(options).run(out, err) == 0 ? FolderBytes(folder.path()) : std::string();
}

// The viewer's level of detail over a map, as it is made after each subdivision: its node errors.
std::string LevelOfDetailErrors() {
    const Map map = Ridges(256);
    TerrainLod lod;
    lod.setHeightMap(map.heights, map.size, true);
    const std::atomic<bool> cancel{false};
    std::atomic<uint32_t> levelsDone{0};
    if (!lod.prepareErrors(0.1f, cancel, levelsDone))
        return {};
    std::vector<float> errors;
    for (uint32_t level = 0; level < lod.levelCount(); ++level)
        for (uint32_t z = 0; z < lod.nodesPerSide(level); ++z)
            for (uint32_t x = 0; x < lod.nodesPerSide(level); ++x)
                errors.push_back(lod.nodeError(level, x, z));
    return BitsOf(errors);
}

// The jobs of a world of one eroded tile: its samples and its exported files.
std::string WorldTileFiles() {
    TemporaryFolder folder;
    std::vector<uint16_t> levels(256);
    for (size_t i = 0; i < levels.size(); i++)
        levels[i] = uint16_t((i * 7919) % 1000);
    const Bytes design = Pgm(16, 999, levels);
    std::ofstream(folder.file("design.pgm"), std::ios::binary)
        .write(reinterpret_cast<const char*>(design.data()), static_cast<std::streamsize>(design.size()));
    const nlohmann::json recipe{{"name", "test"},
                                {"design", "design.pgm"},
                                {"steps", 4},
                                {"seed", 99},
                                {"tilesPerSide", 1},
                                {"tileSide", 256},
                                {"formats", {"png", "r16", "tiff"}},
                                {"erosion", {{"hydraulic", true}, {"steps", 4}, {"margin", 16}}}};
    std::ofstream(folder.file("world.json")) << recipe.dump();
    const WorldRecipe world = LoadWorldRecipe(folder.file("world.json"));
    const WorldLayout layout(world, folder.path().string());
    const WorldBuild build(layout, 0);
    build.tile(layout.position(0));
    build.blend(layout.position(0));
    build.exportTile(layout.position(0));
    build.finish();
    return FolderBytes(folder.path());
}

std::vector<float> ErodeOnFourThreads(const Map& map) {
    const auto eroded = ErodeHeightMap(map.heights, map.size, Hydraulic(), 4);
    return eroded ? eroded->heights : std::vector<float>();
}

class ThreadFailure : public testing::TestWithParam<int> {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ThreadFailure, ErosionGivesTheSameMapOnTheThreadsThatStart) {
    EXPECT_EXIT(ErodeWithThreadsLeft(GetParam(), ErodeOnFourThreads), testing::ExitedWithCode(0), "");
}

// The limit reached after the run's first threads started, wherever the next start is made: oneTBB
// starts some of its workers from its workers, where a failure ended the process (4 starts, then none).
TEST_P(ThreadFailure, ErosionOutlivesALimitReachedAfterItsFirstThreads) {
    EXPECT_EXIT(ErodeUnderLimit(startsLeft, GetParam(), ErodeOnFourThreads), testing::ExitedWithCode(0), "");
}

// With no thread for the run itself, it is done on the caller's thread before start returns.
TEST_P(ThreadFailure, BackgroundErosionRunsWhereItCan) {
    EXPECT_EXIT(ErodeWithThreadsLeft(GetParam(),
                                     [](const Map& map) {
                                         BackgroundErosion erosion;
                                         erosion.start(map.heights, map.size, Hydraulic(), 4);
                                         const auto deadline =
                                             std::chrono::steady_clock::now() + std::chrono::minutes(2);
                                         while (std::chrono::steady_clock::now() < deadline) {
                                             if (auto result = erosion.takeResult())
                                                 return result->heights;
                                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         }
                                         return std::vector<float>();
                                     }),
                testing::ExitedWithCode(0), "");
}

// The same, for every other path that runs parallel loops: each start of oneTBB's own workers could
// end the process there, so none may start.
TEST_P(ThreadFailure, EveryParallelPathOutlivesALimitReachedAfterItsFirstThreads) {
    const struct {
        const char* name;
        std::string (*make)();
    } paths[] = {{"batch export", BatchExportFiles},
                 {"level of detail", LevelOfDetailErrors},
                 {"world tile", WorldTileFiles}};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        EXPECT_EXIT(SameUnderLimit(startsLeft, GetParam(), path.make), testing::ExitedWithCode(0), "");
    }
}

// None, one (the background run's own), and a few: fewer than the run asks for, or as many.
INSTANTIATE_TEST_SUITE_P(ThreadsLeft, ThreadFailure, testing::Values(0, 1, 2, 3, 4, 5));

} // namespace
