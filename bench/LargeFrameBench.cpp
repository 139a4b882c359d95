// Large maps on a headless context of 1280 x 800, the bench map built in the viewer: Mountains with
// "Noise per level", roughness h 2, seed 1 and the default hydraulic and thermal erosion; terrain
// texturing, the start pose and the quarter-grid pose. The level-of-detail frame of the 4096 map
// against the full-detail frame of the same map, drawn with a plain grid (R11_4096), and against the
// full-detail frame of the 1024 map of the same settings (R11_4096_vs_1024; the 8192 map's:
// R11_8192_vs_1024); the two 4096 pictures compared as the golden-image test compares
// (R6_image_4096_mean, _over_pct); a flight over the 4096 map (R7_4096). As information: the same R11
// for a 4096 map with the default noise and at bounds of 2 and 4 px, and per map the node errors
// against the cells' sizes at the start pose, which tell how far a bound can coarsen it. Each ratio
// times its two sides in turns.
#include "Figures.h"
#include "FullDetailGrid.h"
#include "GridFrame.h"
#include "NodeErrorFigures.h"
#include "PairedTiming.h"
#include "app/FractalTerrain.h"
#include "app/TerrainSimulation.h"
#include "engine/FrustumCulling.h"
#include "engine/GLResources.h"
#include "engine/Globals.h"
#include "engine/Octree.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/ReducedFrame.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <time.h>
#include <utility>

namespace {
constexpr uint8_t kTerrainTexturing = 3;
constexpr int32_t kSeed = 1;
// Samples per ratio after one warm-up sample: a full-detail frame of a 4096 map takes seconds here.
constexpr int kFrameSamples = 5;
// The flight's frames, and the frames around each one whose median it is measured against.
constexpr int kFlightFrames = 60;
constexpr int kFlightWindow = 15;

const vector3f kQuarterPosition(0.0f, 40.0f, 0.0f);
const vector3f kQuarterRotation(-10.0f, -45.0f, 0.0f);

void SetPose(int pose) {
    if (pose == 0) {
        SharedTerrainWorld().simulation->resetCamera();
    } else {
        scene->camera().setPosition(kQuarterPosition);
        scene->camera().setRotation(kQuarterRotation);
    }
}
const char* PoseName(int pose) {
    return pose == 0 ? "start" : "quarter";
}

// Builds the map in the viewer with the bench map's settings (or the default noise) and draws
// frames until its erosion has finished and the map is on the screen; the map on the screen stays
// when it is the one asked for.
FractalTerrain& BuildInViewer(uint8_t steps, bool benchNoise) {
    FractalTerrain& terrain = *SharedTerrainWorld().terrain;
    static std::pair<uint8_t, bool> shown{0, false};
    if (shown == std::pair(steps, benchNoise)) {
        return terrain;
    }
    if (!terrain.recipe().largeMaps) {
        terrain.recipe().largeMaps = true;
        terrain.largeMapsChanged(&terrain.recipe().largeMaps);
        terrain.sourcePopup.selectItemAtIndex(0);
        terrain.chooseSourceImage(&terrain.sourcePopup);
    }
    terrain.look().renderMode = kTerrainTexturing;
    terrain.look().levelOfDetail = false;
    terrain.look().lodTolerance = 1.0f;
    terrain.recipe().roughness = Roughness{};
    if (benchNoise) {
        terrain.recipe().roughness.h = 2.0f;
        terrain.recipe().roughness.noisePerLevel = true;
    }
    terrain.recipe().erosion.hydraulic = true;
    terrain.recipe().erosion.thermal = true;
    terrain.recipe().seed.keep(kSeed);
    terrain.subdivisionSlider.setIntValue(steps);
    terrain.rebuild(&terrain.subdivisionSlider);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(30);
    while ((terrain.erosion().running() || terrain.preparingMap()) &&
           std::chrono::steady_clock::now() < deadline) {
        scene->render();
    }
    const uint32_t side = uint32_t{terrain.sourceImageSize} << steps;
    if (terrain.heightMapSize != side || !terrain.erosion().shown() || terrain.preparingMap()) {
        throw std::runtime_error("the viewer did not show the eroded " + std::to_string(side) + " map");
    }
    shown = {steps, benchNoise};
    SetPose(0);
    scene->render();
    return terrain;
}

// A height map the bench keeps beside the viewer's: its own texture and plain grid.
struct HeldMap {
    HeldMap(const FractalTerrain& terrain, GLuint heldTexture)
        : grid(terrain.heightMap, terrain.heightMapSize, terrain.waterSlider.floatValue(),
               terrain.scaleSlider.floatValue()),
          texture(heldTexture) {}
    FullDetailGrid grid;
    GLuint texture;
};

// Every grid has the same material; the viewer has loaded the one it draws with.
const Octree& Material(const FractalTerrain& terrain) {
    for (const auto& entry : terrain.terrainMeshes()) {
        if (const auto* mesh = std::get_if<std::shared_ptr<Octree>>(&entry)) {
            return **mesh;
        }
    }
    throw std::runtime_error("the viewer has loaded no grid to take the material from");
}

// The full-detail frame of a held map: the viewer's frame with the map's texture and plain grid in
// place of the viewer's map, culled by blocks as the grid meshes are. Leaves the viewer's texture.
uint64_t FullDetailFrame(const FractalTerrain& terrain, const HeldMap& map) {
    BeginGridFrame(terrain, Material(terrain));
    const GLuint program = terrain.graphics().program(terrain.look().renderMode);
    const GLint sizeUniform = glGetUniformLocation(program, "heightTextureSize");
    float viewerSide = 0.0f;
    glGetUniformfv(program, sizeUniform, &viewerSide);
    glUniform1f(sizeUniform, static_cast<float>(map.grid.side()));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, map.texture);
    float planes[6][4];
    ExtractFrustumPlanes(CurrentModelview(), globalInfo.projectionMatrix, planes);
    const uint64_t triangles = map.grid.draw(planes);
    glUniform1f(sizeUniform, viewerSide);
    glBindTexture(GL_TEXTURE_2D, terrain.graphics().heightTextureName());
    glUseProgram(0);
    glFinish();
    return triangles;
}

// The map on the viewer's screen, held in a texture of the bench's own.
std::unique_ptr<HeldMap> HoldCopy(const FractalTerrain& terrain) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    BindWithFilter(texture, terrain.recipe().mesh.filterBilinearily ? GL_LINEAR : GL_NEAREST);
    UploadLuminanceFloat(terrain.heightMapSize, terrain.heightMap.data());
    glBindTexture(GL_TEXTURE_2D, terrain.graphics().heightTextureName());
    return std::make_unique<HeldMap>(terrain, texture);
}

// The 1024 bench map held beside the viewer's, once: the reference of the *_vs_1024 ratios. Its
// plain grid must draw the viewer's own picture of the map.
const HeldMap& Bench1024() {
    static const std::unique_ptr<HeldMap> held = [] {
        FractalTerrain& terrain = BuildInViewer(2, true);
        std::unique_ptr<HeldMap> map = HoldCopy(terrain);
        for (int pose = 0; pose < 2; ++pose) {
            SetPose(pose);
            scene->render();
            const std::vector<unsigned char> viewer = ReducedFrame();
            FullDetailFrame(terrain, *map);
            const FrameDifference difference = CompareReducedFrames(viewer.data(), ReducedFrame().data());
            if (difference.farPixels != 0) {
                throw std::runtime_error(
                    "the plain grid draws another picture of the 1024 map than the viewer (" +
                    std::to_string(difference.farPixels) + " pixels off)");
            }
        }
        return map;
    }();
    return *held;
}

// The viewer's frame of its map, through the level of detail as every map over 1024.
void ViewerFrame() {
    scene->render();
}

struct PoseTimings {
    PairedTiming timing;
    uint64_t lodTriangles = 0;
    uint64_t referenceTriangles = 0;
};

// The viewer's frame against a full-detail frame, at one pose, in turns.
PoseTimings TimeAgainst(const FractalTerrain& terrain, const HeldMap& reference) {
    PoseTimings result;
    const auto full = [&] { result.referenceTriangles = FullDetailFrame(terrain, reference); };
    result.timing.sample(ViewerFrame, full); // warm-up
    result.timing = PairedTiming();
    for (int sample = 0; sample < kFrameSamples; ++sample) {
        result.timing.sample(ViewerFrame, full);
    }
    result.lodTriangles = terrain.trianglesDrawn().drawn;
    return result;
}

std::string Describe(int pose, const PoseTimings& timings) {
    char text[160];
    std::snprintf(text, sizeof text, "%s%s: %.0f / %.0f ms, %llu / %llu triangles", pose == 0 ? "" : "; ",
                  PoseName(pose), timings.timing.first() * 1000.0, timings.timing.second() * 1000.0,
                  static_cast<unsigned long long>(timings.lodTriangles),
                  static_cast<unsigned long long>(timings.referenceTriangles));
    return text;
}

// The level-of-detail frame of the viewer's map against references at both poses; the worse pose's
// ratio is each figure.
void RecordAgainst(benchmark::State& state, const FractalTerrain& terrain, const std::string& name,
                   const HeldMap& reference) {
    double worst = 0.0;
    std::string detail;
    for (int pose = 0; pose < 2; ++pose) {
        SetPose(pose);
        const PoseTimings timings = TimeAgainst(terrain, reference);
        worst = std::max(worst, timings.timing.ratio());
        detail += Describe(pose, timings);
    }
    RecordFigure(state, name, worst, "level of detail / full detail, " + detail);
}

// The level-of-detail frame of the 4096 map against its full-detail frame and against the 1024
// map's, and their pictures.
void BM_LargeMapFrame(benchmark::State& state) {
    const bool benchNoise = state.range(0) != 0;
    const HeldMap& small = Bench1024();
    FractalTerrain& terrain = BuildInViewer(4, benchNoise);
    const HeldMap full(terrain, terrain.graphics().heightTextureName());
    const std::string suffix = benchNoise ? "" : "_default_noise";
    double worstMean = 0.0, worstOver = 0.0;
    for (int pose = 0; pose < 2; ++pose) {
        SetPose(pose);
        ViewerFrame();
        const std::vector<unsigned char> lodPicture = ReducedFrame();
        FullDetailFrame(terrain, full);
        const FrameDifference difference = CompareReducedFrames(lodPicture.data(), ReducedFrame().data());
        worstMean = std::max(worstMean, difference.mean);
        worstOver = std::max(worstOver, difference.farPercent());
    }
    for (auto _ : state) {
    }
    RecordAgainst(state, terrain, "R11_4096" + suffix, full);
    if (benchNoise) {
        RecordAgainst(state, terrain, "R11_4096_vs_1024", small);
        RecordFigure(state, "R6_image_4096_mean", worstMean, "mean difference of the reduced pictures");
        RecordFigure(state, "R6_image_4096_over_pct", worstOver, "reduced pixels off by more than 24");
    }
}

double Median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Each frame against the median of the frames around it: the worst one.
std::pair<double, int> WorstAgainstNeighbours(const std::vector<double>& frames) {
    double worst = 0.0;
    int worstFrame = 0;
    for (int frame = 0; frame < kFlightFrames; ++frame) {
        const int first = std::clamp(frame - kFlightWindow / 2, 0, kFlightFrames - kFlightWindow);
        const double local =
            frames[frame] /
            Median(std::vector<double>(frames.begin() + first, frames.begin() + first + kFlightWindow));
        if (local > worst) {
            worst = local;
            worstFrame = frame;
        }
    }
    return {worst, worstFrame};
}

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Along the path of the 1024 map's flight, low over the terrain, turning slowly: each frame against
// the median of the frames around it, and the worst frame against the median of all. The same
// measure on the drawing thread's CPU time, which other processes hardly move, tells a frame that
// does more work (a first use of something, a change of level) from one the machine slowed; a log
// of the frames goes to stderr.
void BM_LargeMapFlight(benchmark::State& state) {
    BuildInViewer(4, true);
    std::vector<double> milliseconds, cpuMilliseconds;
    for (auto _ : state) {
        milliseconds.clear();
        cpuMilliseconds.clear();
        for (int frame = 0; frame < kFlightFrames; ++frame) {
            const float t = static_cast<float>(frame) / (kFlightFrames - 1);
            scene->camera().setPosition(vector3f(-220.0f + 440.0f * t, 115.0f, -200.0f + 400.0f * t));
            scene->camera().setRotation(vector3f(-20.0f, -135.0f + 60.0f * t, 0.0f));
            const double cpuStart = ThreadCpuMilliseconds();
            const auto start = std::chrono::steady_clock::now();
            ViewerFrame();
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpuMilliseconds.push_back(ThreadCpuMilliseconds() - cpuStart);
            std::fprintf(stderr, "flight frame %d: %.1f ms, %.1f ms on the drawing thread, %zu patches\n",
                         frame, milliseconds.back(), cpuMilliseconds.back(),
                         SharedTerrainWorld().terrain->lod().patches().size());
        }
    }
    const auto describe = [&](const std::vector<double>& frames, int frame) {
        return "worst frame / median of the " + std::to_string(kFlightWindow) + " around it, frame " +
               std::to_string(frame) + " of " + std::to_string(kFlightFrames) + ": " +
               std::to_string(frames[frame]) + " ms";
    };
    const auto [worstLocal, worstFrame] = WorstAgainstNeighbours(milliseconds);
    const auto [worstCpu, worstCpuFrame] = WorstAgainstNeighbours(cpuMilliseconds);
    const double worst = *std::max_element(milliseconds.begin(), milliseconds.end());
    const double overall = Median(milliseconds);
    RecordFigure(state, "R7_4096", worstLocal, describe(milliseconds, worstFrame));
    RecordFigure(state, "R7_4096_drawing_thread_cpu", worstCpu,
                 "the drawing thread's CPU time, " + describe(cpuMilliseconds, worstCpuFrame));
    RecordFigure(state, "R7_4096_worst_over_median", worst / overall,
                 "worst / median of all frames: " + std::to_string(worst) + " / " + std::to_string(overall) +
                     " ms");
}

// The 4096 bench map at a looser bound than the default's.
void BM_LargeMapFrameAtBound(benchmark::State& state) {
    const HeldMap& small = Bench1024();
    FractalTerrain& terrain = BuildInViewer(4, true);
    const HeldMap full(terrain, terrain.graphics().heightTextureName());
    const std::string suffix = "_bound_" + std::to_string(state.range(0)) + "px";
    terrain.look().lodTolerance = static_cast<float>(state.range(0));
    for (auto _ : state) {
    }
    RecordAgainst(state, terrain, "R11_4096" + suffix, full);
    RecordAgainst(state, terrain, "R11_4096_vs_1024" + suffix, small);
    terrain.look().lodTolerance = 1.0f;
}

// How far the bound lets the level of detail coarsen a map, from the start pose.
void BM_LodCoarsening(benchmark::State& state) {
    const uint8_t steps = static_cast<uint8_t>(state.range(0));
    const bool benchNoise = state.range(1) != 0;
    FractalTerrain& terrain = BuildInViewer(steps, benchNoise);
    SetPose(0);
    ViewerFrame();
    for (auto _ : state) {
    }
    RecordLodCoarsening(state, terrain,
                        std::to_string(terrain.heightMapSize) + (benchNoise ? "" : "_default_noise"));
}

void BM_LargeMapFrame8192(benchmark::State& state) {
    const HeldMap& small = Bench1024();
    FractalTerrain& terrain = BuildInViewer(5, true);
    for (auto _ : state) {
    }
    RecordAgainst(state, terrain, "R11_8192_vs_1024", small);
}

// In this order, so that each map is built once.
BENCHMARK(BM_LodCoarsening)->Args({2, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFrame)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodCoarsening)->Args({4, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFrameAtBound)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFlight)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFrame)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodCoarsening)->Args({4, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeMapFrame8192)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodCoarsening)->Args({5, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "large_frame_bench: cannot create a headless OpenGL context: %s\n",
                     context.error());
        return 1;
    }
    return RunBenchmarksAndPrintFigures(argc, argv);
}
