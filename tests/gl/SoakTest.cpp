// A long run on the shared terrain: frames with the camera flying, rebuilds across pictures and
// step counts, every mesh size drawn. After a warm-up, the memory in use and the number of GL
// objects stay flat. Runs as its own ctest entry (label soak), outside the quick gl suite.
//
// Memory is the allocator's count of bytes in use, with llvmpipe rasterising on the calling
// thread (LP_NUM_THREADS=0, set by the ctest entry). With rasteriser threads the driver keeps a
// pool of scenes that grows whenever binning runs ahead of rasterising, so the bytes in use after
// the same rebuilds differed by up to 36 MB from run to run (more on 2 cores), in steps at random
// points, without a trend. Resident size follows the bytes in use plus a constant; it is printed.
#include "engine/Scene.h"
#include "support/AddressSanitizer.h"
#include "support/BadFiles.h"
#include "support/TerrainWorld.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
constexpr int kFrames = 20000;
constexpr int kRebuilds = 300;
// Rebuilds go through the seven sizes, and every seventh one through the eight pictures. Memory is
// compared at the same point of that pattern, just after a 1024 build of the same picture: after the
// warm-up (every size with every picture, every mesh loaded) and after each full pattern since.
constexpr int kPattern = 7 * 8;
constexpr int kWarmUpRebuilds = kPattern;
// Over the 224 rebuilds after the warm-up: a leak of 5 KB per rebuild shows. Measured: within
// 0.13 MB of the warm-up at every pattern point.
constexpr long kMemoryGrowthBound = 1L << 20;
// Frames per rebuild for height maps of 16 to 1024: llvmpipe pays for every triangle, so the big
// meshes get few frames and the run stays within minutes.
constexpr std::array<int, 7> kFramesPerSize = {160, 150, 110, 40, 16, 2, 1};
// A small view: fragments cost the same on every mesh and say nothing about memory.
constexpr std::array<int, 2> kViewSize = {320, 200};
constexpr GLuint kNameRange = 4096;

// Bytes the allocator has handed out and not had back, in every arena and in mapped blocks, once
// the driver has finished all drawing (it frees a frame's data when it is rasterised).
long BytesInUse() {
    glFinish();
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
}

long ResidentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

struct GLObjectCounts {
    int textures = 0, programs = 0, buffers = 0;
    bool operator==(const GLObjectCounts&) const = default;
};

GLObjectCounts CountGLObjects() {
    GLObjectCounts counts;
    for (GLuint name = 1; name <= kNameRange; ++name) {
        counts.textures += glIsTexture(name) ? 1 : 0;
        counts.programs += glIsProgram(name) ? 1 : 0;
        counts.buffers += glIsBuffer(name) ? 1 : 0;
    }
    return counts;
}

struct SourceChoice {
    int popupEntry;   // 0 to 3 built in, 4 a file
    std::string path; // the file for entry 4
    int side;
};

class Soak : public testing::Test {
  protected:
    void SetUp() override {
        world = &SharedTerrainWorld();
        scene->reshape(kViewSize);
        pictures = std::filesystem::temp_directory_path() / ("soak-" + std::to_string(getpid()));
        std::filesystem::create_directories(pictures);
        testPlatform().clear();
        const int builtInSides[] = {256, 256, 256, 128};
        for (int entry = 0; entry < 4; ++entry) {
            choices.push_back({entry, "", builtInSides[entry]});
        }
        for (int side : {1, 8, 16, 64}) {
            std::string path = (pictures / ("side" + std::to_string(side) + ".png")).string();
            Bytes png = GreyPng(side, side);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), png.size());
            choices.push_back({4, path, side});
        }
    }
    void TearDown() override {
        std::filesystem::remove_all(pictures);
        testPlatform().clear();
    }

    // The i-th picture whose side fits a height map of mapSide.
    const SourceChoice& choiceFor(int i, int mapSide) const {
        std::vector<const SourceChoice*> fitting;
        for (const SourceChoice& choice : choices) {
            if (choice.side <= mapSide) {
                fitting.push_back(&choice);
            }
        }
        return *fitting[static_cast<size_t>(i) % fitting.size()];
    }

    // Picks the picture as the panel does, then rebuilds at the steps that give mapSide.
    void rebuild(const SourceChoice& choice, int mapSide) {
        FractalTerrain& terrain = *world->terrain;
        if (choice.popupEntry == 4) {
            testPlatform().openPanelAnswers.push_back(choice.path);
        }
        terrain.sourcePopup.selectItemAtIndex(choice.popupEntry);
        terrain.chooseSourceImage(&terrain);
        ASSERT_EQ(terrain.sourceImageSize, choice.side);
        auto steps = static_cast<uint8_t>(std::log2(mapSide / choice.side));
        terrain.subdivisionSlider.setIntValue(steps);
        terrain.rebuild(&terrain.subdivisionSlider);
        ASSERT_EQ(terrain.heightMapSize, mapSide);
    }

    // Frames as the view draws them, the camera turning and flying forward.
    void fly(int frames) {
        TerrainSimulation& simulation = *world->simulation;
        simulation.resetCamera();
        simulation.scrollWheel({0, 0, 0.0f, 40.0f});
        for (int f = 0; f < frames; ++f) {
            simulation.mouseDragged({0, 0, (f % 40) < 20 ? 1.0f : -1.0f, (f % 16) < 8 ? 0.5f : -0.5f});
            scene->update();
            scene->render();
        }
    }

    TerrainWorld* world = nullptr;
    std::filesystem::path pictures;
    std::vector<SourceChoice> choices;
};

TEST_F(Soak, FramesAndRebuildsKeepMemoryAndGLObjectsFlat) {
    const char* rasteriserThreads = std::getenv("LP_NUM_THREADS");
    ASSERT_TRUE(rasteriserThreads != nullptr && std::string(rasteriserThreads) == "0")
        << "run with LP_NUM_THREADS=0 (as the ctest entry soak does): see the top of this file";
    ASSERT_TRUE(testPlatform().alerts.empty());
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    std::vector<long> inUseAtPattern; // after the warm-up and after each full pattern since
    GLObjectCounts objectsAfterWarmUp;
    std::array<int, 7> framesAtSize{};
    std::array<double, 7> secondsAtSize{};
    for (int r = 0; r < kRebuilds; ++r) {
        if (r >= kWarmUpRebuilds && r % kPattern == 0) {
            inUseAtPattern.push_back(BytesInUse());
            if (r == kWarmUpRebuilds) {
                objectsAfterWarmUp = CountGLObjects();
            }
        }
        if (r % (kPattern / 2) == 0) {
            std::printf("soak: rebuild %d, %d frames, in use %.2f MB, resident %.2f MB\n", r, frames,
                        BytesInUse() / 1048576.0, ResidentBytes() / 1048576.0);
            std::fflush(stdout);
        }
        const size_t k = static_cast<size_t>(r) % kFramesPerSize.size();
        const int mapSide = 16 << k;
        rebuild(choiceFor(r / 7, mapSide), mapSide);
        const int count =
            r == kRebuilds - 1 ? kFrames - frames : std::min(kFramesPerSize[k], kFrames - frames);
        const auto flown = std::chrono::steady_clock::now();
        fly(count);
        secondsAtSize[k] += std::chrono::duration<double>(std::chrono::steady_clock::now() - flown).count();
        frames += count;
        framesAtSize[k] += count;
    }
    const GLObjectCounts objectsAtEnd = CountGLObjects();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("soak: %d frames, %d rebuilds in %.1f s; frames per size 16..1024:", frames, kRebuilds,
                seconds);
    for (size_t k = 0; k < framesAtSize.size(); ++k) {
        std::printf(" %d (%.1f s)", framesAtSize[k], secondsAtSize[k]);
    }
    std::printf("\nsoak: in use after rebuild %d (the warm-up): %.2f MB", kWarmUpRebuilds,
                inUseAtPattern.front() / 1048576.0);
    for (size_t i = 1; i < inUseAtPattern.size(); ++i) {
        std::printf(", after %zu: %+.2f MB", kWarmUpRebuilds + i * kPattern,
                    (inUseAtPattern[i] - inUseAtPattern.front()) / 1048576.0);
    }
    std::printf("\n");
    std::printf("soak: GL textures %d -> %d, programs %d -> %d, buffers %d -> %d\n",
                objectsAfterWarmUp.textures, objectsAtEnd.textures, objectsAfterWarmUp.programs,
                objectsAtEnd.programs, objectsAfterWarmUp.buffers, objectsAtEnd.buffers);

    EXPECT_EQ(frames, kFrames);
    for (int n : framesAtSize) {
        EXPECT_GT(n, 0);
    }
    EXPECT_TRUE(testPlatform().alerts.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(objectsAtEnd, objectsAfterWarmUp);
    ASSERT_EQ(inUseAtPattern.size(), static_cast<size_t>((kRebuilds - kWarmUpRebuilds) / kPattern + 1));
#if HILLSCAPE_ADDRESS_SANITIZER
    // The sanitizer's allocator keeps its own books (and a quarantine), so the figures say nothing
    // here; LeakSanitizer checks the run instead.
#else
    EXPECT_LT(*std::max_element(inUseAtPattern.begin(), inUseAtPattern.end()) - inUseAtPattern.front(),
              kMemoryGrowthBound);
#endif
}
} // namespace
