// The terrain on a headless context of 1280 x 800: culling overhead (R2), culling saving (R3), first
// use of a mesh size (R4), the CPU time of one octree traversal, and the level of detail: its frame
// against the full-detail frame (R6) and their pictures, a flight's worst frame (R7) and its
// selection time. Each ratio times its two sides
// in turns within one run.
#include "Figures.h"
#include "GridFrame.h"
#include "PairedTiming.h"
#include "app/FractalTerrain.h"
#include "app/TerrainLod.h"
#include "engine/FrustumCulling.h"
#include "engine/Globals.h"
#include "engine/Octree.h"
#include "engine/OctreeFile.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "support/HeadlessContext.h"
#include "support/ReducedFrame.h"
#include "support/TerrainWorld.h"
#include "support/TestPlatform.h"
#include "terrain/Subdivision.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>

namespace {
constexpr int kTerrainTexturing = 3;
constexpr uint8_t kStepsTo1024 = 2; // the first built-in picture has 256 x 256 samples
const char* const kLargestGrid = "grid_1024";
// Samples per ratio, after one warm-up sample.
constexpr int kFrameSamples = 15;
constexpr int kLoadSamples = 11;

// Low above the middle of the grid, looking toward a corner and slightly down: the frustum holds
// about a quarter of the grid.
const vector3f kQuarterPosition(0.0f, 40.0f, 0.0f);
const vector3f kQuarterRotation(-10.0f, -45.0f, 0.0f);

const GLvoid* BufferOffset(size_t bytes) {
    return reinterpret_cast<const GLvoid*>(bytes);
}

// The application assembled as at start-up, then built to a 1024 x 1024 height map drawn with
// terrain texturing, its grid loaded.
FractalTerrain& LargestTerrain() {
    TerrainWorld& world = SharedTerrainWorld();
    FractalTerrain& terrain = *world.terrain;
    if (terrain.heightMapSize != kMaxHeightMapSize) {
        terrain.sourcePopup.selectItemAtIndex(0);
        terrain.chooseSourceImage(&terrain);
        terrain.subdivisionSlider.setIntValue(kStepsTo1024);
        terrain.rebuild(&terrain.subdivisionSlider);
        if (terrain.heightMapSize != kMaxHeightMapSize) {
            throw std::runtime_error("the terrain did not build a 1024 x 1024 height map");
        }
    }
    terrain.look().renderMode = kTerrainTexturing;
    terrain.look().levelOfDetail = false;
    globalSettings.disableVFC = 0;
    world.simulation->resetCamera();
    scene->render(); // loads the grid on first use
    return terrain;
}

Octree& LargestGrid(FractalTerrain& terrain) {
    return *std::get<std::shared_ptr<Octree>>(terrain.terrainMeshes().back());
}

void SetPose(const vector3f& position, const vector3f& rotation) {
    scene->camera().setPosition(position);
    scene->camera().setRotation(rotation);
}

// One frame as the scene draws it: clear, camera, light, terrain; the terrain ends in glFinish.
void TerrainFrame() {
    scene->render();
}

// The triangles of the mesh's last culled draw.
GLsizei TrianglesKept(const Octree& mesh) {
    const octree_node* nodes = OctreeNodes(mesh.octree());
    GLsizei triangles = 0;
    for (uint16_t index : mesh.drawnNodes()) {
        triangles += static_cast<GLsizei>(nodes[index].faceCount);
    }
    return triangles;
}

// The same frame with one glDrawElements of the mesh's first `triangles` triangles in place of the
// culled drawing: same program, uniforms, material, arrays and buffers.
void RawFrame(const FractalTerrain& terrain, const Octree& mesh, GLsizei triangles) {
    BeginGridFrame(terrain, mesh);
    GLsizei stride = static_cast<GLsizei>(OctreeVertexStride(mesh.octree()));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertexVBOName());
    glNormalPointer(GL_FLOAT, stride, BufferOffset(12));
    glVertexPointer(3, GL_FLOAT, stride, BufferOffset(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexVBOName());
    glDrawElements(GL_TRIANGLES, 3 * triangles, mesh.indexType(), BufferOffset(0));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glUseProgram(0);
    glFinish();
}

void BM_CullingOverhead(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain();
    const Octree& mesh = LargestGrid(terrain);
    TerrainFrame();
    const GLsizei kept = TrianglesKept(mesh);
    auto raw = [&] { RawFrame(terrain, mesh, kept); };
    PairedTiming timing;
    timing.sample(TerrainFrame, raw); // warm-up
    timing = PairedTiming();
    for (auto _ : state) {
        timing.sample(TerrainFrame, raw);
    }
    state.counters["triangles_kept"] = kept;
    state.counters["draw_calls"] = static_cast<double>(mesh.drawnNodes().size());
    RecordRatio(state, "R2", timing, "culled_frame", "raw_draw");
}

void BM_CullingSaving(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain();
    const Octree& mesh = LargestGrid(terrain);
    SetPose(kQuarterPosition, kQuarterRotation);
    TerrainFrame();
    const double keptShare = double(TrianglesKept(mesh)) / OctreeFaceCount(mesh.octree());
    auto unculled = [] {
        globalSettings.disableVFC = 1;
        TerrainFrame();
        globalSettings.disableVFC = 0;
    };
    PairedTiming timing;
    timing.sample(TerrainFrame, unculled); // warm-up
    timing = PairedTiming();
    for (auto _ : state) {
        timing.sample(TerrainFrame, unculled);
    }
    state.counters["share_kept"] = keptShare;
    RecordRatio(state, "R3", timing, "culled_frame", "unculled_frame");
    RecordFigure(state, "R3_cpu", timing.firstThreadCpu() / timing.secondThreadCpu(),
                 "CPU time of the submitting thread, culled / unculled frame");
}

// The file's bytes read in one go and uploaded as they are, nothing checked.
class UploadedFile {
  public:
    explicit UploadedFile(const std::string& path) {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        struct stat status {};
        if (!file || fstat(fileno(file.get()), &status) != 0) {
            throw std::runtime_error("cannot read " + path);
        }
        const size_t length = static_cast<size_t>(status.st_size);
        bytes_.reset(new uint8_t[length]);
        if (std::fread(bytes_.get(), 1, length, file.get()) != length) {
            throw std::runtime_error("cannot read " + path);
        }
        const auto* mesh = reinterpret_cast<const octree_struct*>(bytes_.get());
        glGenBuffers(2, buffers_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(OctreeVertexStride(mesh) * mesh->vertexCount),
                     OctreeVertices(mesh), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(size_t{3} * OctreeFaceCount(mesh) * OctreeIndexWidth(mesh)),
                     OctreeFaces(mesh), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~UploadedFile() { glDeleteBuffers(2, buffers_); }
    UploadedFile(const UploadedFile&) = delete;
    UploadedFile& operator=(const UploadedFile&) = delete;

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    GLuint buffers_[2] = {};
};

// Meshes are never torn down in the application; here each one goes before the next sample.
void ReleaseMesh(std::unique_ptr<Octree>& mesh) {
    if (mesh) {
        const GLuint buffers[2] = {mesh->vertexVBOName(), mesh->indexVBOName()};
        glDeleteBuffers(2, buffers);
        mesh.reset();
    }
}

void BM_FirstUseOfSize(benchmark::State& state) {
    SharedTerrainWorld(); // the scene decides the index width, as in the application
    const std::optional<std::string> path = PathForResource(kLargestGrid, "octree");
    if (!path) {
        state.SkipWithError("no grid_1024.octree among the build resources");
        return;
    }
    std::unique_ptr<Octree> mesh;
    std::unique_ptr<UploadedFile> upload;
    auto load = [&] {
        mesh = std::make_unique<Octree>(kLargestGrid);
        glFinish();
    };
    auto readAndUpload = [&] {
        upload = std::make_unique<UploadedFile>(*path);
        glFinish();
    };
    PairedTiming timing;
    for (auto _ : state) {
        timing.sample(load, readAndUpload);
        ReleaseMesh(mesh);
        upload.reset();
    }
    RecordRatio(state, "R4", timing, "octree_load", "read_and_upload");
}

void BM_OctreeTraversal(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain(); // its last frame left the start pose's frustum
    Octree& mesh = LargestGrid(terrain);
    std::vector<uint16_t> list(mesh.octree()->nodeCount);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        _visibleNodeStackTop = 0;
        vfcTestOctreeNode(mesh.octree(), list.data(), 0);
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const double microseconds = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["nodes_listed"] = _visibleNodeStackTop;
    RecordFigure(state, "traversal_us", microseconds,
                 "vfcTestOctreeNode over " + std::string(kLargestGrid) + " at the start pose, " +
                     std::to_string(_visibleNodeStackTop) + " nodes listed");
}

// The start pose and the quarter-grid pose.
struct Pose {
    const char* name;
    vector3f position;
    vector3f rotation;
};

void StartPose() {
    SharedTerrainWorld().simulation->resetCamera();
}

// The 1024 map built again with or without the noise of each step at its own level.
void RebuildWithNoisePerLevel(FractalTerrain& terrain, bool perLevel) {
    if (terrain.recipe().roughness.noisePerLevel != perLevel) {
        terrain.recipe().roughness.noisePerLevel = perLevel;
        terrain.rebuild(&terrain);
    }
}

// The level-of-detail frame against the full-detail frame at both poses, in turns; the worse ratio
// and the worse picture difference are the figures. Arguments: the error bound in pixels, and 1 for
// a map built with the noise per level (smoother at its finest steps).
void BM_LevelOfDetailFrame(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain();
    const float tolerance = static_cast<float>(state.range(0));
    RebuildWithNoisePerLevel(terrain, state.range(1) != 0);
    std::string suffix = tolerance == 1.0f ? "" : "_" + std::to_string(state.range(0)) + "px";
    suffix += state.range(1) != 0 ? "_noise_per_level" : "";
    auto lodFrame = [&] {
        terrain.look().levelOfDetail = true;
        terrain.look().lodTolerance = tolerance;
        TerrainFrame();
        terrain.look().levelOfDetail = false;
    };
    double worstRatio = 0.0, worstMean = 0.0, worstOver = 0.0;
    std::string detail;
    for (int pose = 0; pose < 2; ++pose) {
        auto place = [&] {
            if (pose == 0) {
                StartPose();
            } else {
                SetPose(kQuarterPosition, kQuarterRotation);
            }
        };
        place();
        lodFrame();
        const std::vector<unsigned char> lodPicture = ReducedFrame();
        const uint64_t lodTriangles = terrain.trianglesDrawn().drawn;
        TerrainFrame();
        const FrameDifference difference = CompareReducedFrames(lodPicture.data(), ReducedFrame().data());
        PairedTiming timing;
        timing.sample(lodFrame, TerrainFrame); // warm-up
        timing = PairedTiming();
        for (int sample = 0; sample < kFrameSamples; ++sample) {
            timing.sample(lodFrame, TerrainFrame);
        }
        worstRatio = std::max(worstRatio, timing.ratio());
        worstMean = std::max(worstMean, difference.mean);
        worstOver = std::max(worstOver, difference.farPercent());
        char text[200];
        std::snprintf(text, sizeof text,
                      "%s%s: %.1f / %.1f ms, %llu / %llu triangles, image %.2f levels %.2f %%",
                      pose == 0 ? "" : "; ", pose == 0 ? "start" : "quarter", timing.first() * 1000.0,
                      timing.second() * 1000.0, static_cast<unsigned long long>(lodTriangles),
                      static_cast<unsigned long long>(terrain.trianglesDrawn().drawn), difference.mean,
                      difference.farPercent());
        detail += text;
    }
    for (auto _ : state) {
    }
    const TerrainLod& lod = terrain.lod();
    char bound[160];
    std::snprintf(bound, sizeof bound,
                  "; level 1 error %.4f (%.2f units), level 0 kept within %.0f units of the map's centre",
                  lod.levelError(1), lod.levelError(1) * terrain.scaleSlider.floatValue(),
                  lod.morphStartAt(0, 0.0f, 0.0f));
    detail += bound;
    RebuildWithNoisePerLevel(terrain, false);
    RecordFigure(state, "R6" + suffix, worstRatio, "level of detail / full detail, " + detail);
    RecordFigure(state, "R6_image_mean" + suffix, worstMean, "mean difference of the reduced pictures");
    RecordFigure(state, "R6_image_over_pct" + suffix, worstOver, "reduced pixels off by more than 24");
}

// 300 frames with the level of detail along a straight path low over the terrain, turning slowly.
void BM_LevelOfDetailFlight(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain();
    constexpr int kFrames = 300;
    std::vector<double> milliseconds;
    terrain.look().levelOfDetail = true;
    terrain.look().lodTolerance = 1.0f;
    for (auto _ : state) {
        milliseconds.clear();
        for (int frame = 0; frame < kFrames; ++frame) {
            const float t = static_cast<float>(frame) / (kFrames - 1);
            SetPose(vector3f(-220.0f + 440.0f * t, 115.0f, -200.0f + 400.0f * t),
                    vector3f(-20.0f, -135.0f + 60.0f * t, 0.0f));
            const auto start = std::chrono::steady_clock::now();
            TerrainFrame();
            const std::chrono::duration<double, std::milli> elapsed =
                std::chrono::steady_clock::now() - start;
            milliseconds.push_back(elapsed.count());
        }
    }
    terrain.look().levelOfDetail = false;
    std::vector<double> sorted = milliseconds;
    std::nth_element(sorted.begin(), sorted.begin() + kFrames / 2, sorted.end());
    const double median = sorted[kFrames / 2];
    const double worst = *std::max_element(milliseconds.begin(), milliseconds.end());
    RecordFigure(state, "R7", worst / median,
                 "worst / median of " + std::to_string(kFrames) + " frames: " + std::to_string(worst) +
                     " / " + std::to_string(median) + " ms");
}

// Traversal and patch selection over the 1024 map at the start pose, errors already measured.
void BM_LodSelection(benchmark::State& state) {
    FractalTerrain& terrain = LargestTerrain();
    TerrainLod lod;
    lod.setHeightMap(terrain.heightMap, terrain.heightMapSize, terrain.recipe().mesh.filterBilinearily);
    matrix44f modelview(1.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, &modelview[0][0]);
    float planes[6][4];
    ExtractFrustumPlanes(modelview, globalInfo.projectionMatrix, planes);
    LodView view;
    view.camera = vector3f(glm::inverse(modelview)[3]);
    view.planes = planes;
    view.projection = globalInfo.projectionMatrix;
    view.viewportHeight = globalInfo.height;
    view.heightScale = terrain.scaleSlider.floatValue();
    view.waterHeight = terrain.waterSlider.floatValue();
    lod.select(view); // measures the errors once
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lod.select(view).data());
    }
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    RecordFigure(state, "lod_select_us", elapsed.count() / static_cast<double>(state.iterations()),
                 std::to_string(lod.patches().size()) + " patches at the start pose");
}

BENCHMARK(BM_CullingOverhead)->Iterations(kFrameSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullingSaving)->Iterations(kFrameSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstUseOfSize)->Iterations(kLoadSamples)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OctreeTraversal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelOfDetailFrame)
    ->Args({1, 0})
    ->Args({16, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelOfDetailFlight)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LodSelection)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) {
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "terrain_bench: cannot create a headless OpenGL context: %s\n", context.error());
        return 1;
    }
    return RunBenchmarksAndPrintFigures(argc, argv);
}
