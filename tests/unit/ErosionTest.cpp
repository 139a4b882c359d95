#include "terrain/Erosion.h"
#include "terrain/BackgroundErosion.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/SourcePicture.h"
#include "terrain/SpectralAnisotropy.h"
#include "terrain/Subdivision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Map {
    std::vector<float> heights;
    uint16_t size;
};

Map Cone(uint16_t size) {
    Map map{std::vector<float>(size_t(size) * size), size};
    const float centre = (size - 1) / 2.0f;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            map.heights[size_t(r) * size + c] =
                std::max(0.0f, 1.0f - std::hypot(r - centre, c - centre) / (0.5f * size));
    return map;
}

Map Mountains(uint8_t steps) {
    const SourcePictureLoad load =
        LoadSourcePicture(std::string(HILLSCAPE_BUILD_RESOURCES) + "/Mountains.png");
    EXPECT_TRUE(load.picture) << load.error;
    int32_t seed = -7;
    SubdividedHeightMap map =
        SubdivideHeightMap(load.picture->samples, load.picture->size, steps, 1.0f, 0.5f, &seed);
    return {std::move(map.samples), map.size};
}

// 99th percentile of |h - mean of the four neighbours| over the inner samples: how spiky a map is.
float Spikiness(const Map& map) {
    const int n = map.size;
    std::vector<float> deviations;
    for (int r = 1; r < n - 1; ++r)
        for (int c = 1; c < n - 1; ++c) {
            const auto at = [&](int rr, int cc) { return map.heights[size_t(rr) * n + cc]; };
            const float mean = (at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1)) / 4;
            deviations.push_back(std::fabs(at(r, c) - mean));
        }
    std::nth_element(deviations.begin(), deviations.begin() + deviations.size() * 99 / 100, deviations.end());
    return deviations[deviations.size() * 99 / 100];
}

ErosionSettings Both() {
    ErosionSettings settings;
    settings.hydraulic = settings.thermal = true;
    return settings;
}

Map Spike(uint16_t size) {
    Map map{std::vector<float>(size_t(size) * size, 0.2f), size};
    map.heights[size_t(size / 2) * size + size / 2] = 1.0f;
    return map;
}

Map Noise(uint16_t size) {
    std::vector<float> source{0.1f, 0.9f, 0.6f, 0.3f};
    int32_t seed = -3;
    int steps = 0;
    while ((2 << steps) < size)
        ++steps;
    SubdividedHeightMap map = SubdivideHeightMap(source, 2, uint8_t(steps), 1.0f, 0.5f, &seed);
    return {std::move(map.samples), map.size};
}

ErosionSettings Parts(bool hydraulic, bool thermal, bool openEdges) {
    ErosionSettings settings;
    settings.hydraulic = hydraulic;
    settings.thermal = thermal;
    settings.openEdges = openEdges;
    settings.steps = 60;
    return settings;
}

// Terrain: the volume before equals the volume after (sediment settled) plus what left through open
// edges. Water: what is on the map is the rain less evaporation and outflow.
TEST(Erosion, ConservesTerrainAndWater) {
    struct Case {
        bool hydraulic, thermal, openEdges;
    };
    const Map map = Noise(64);
    for (const Case& c : std::vector<Case>{{true, false, true},
                                           {true, false, false},
                                           {false, true, true},
                                           {false, true, false},
                                           {true, true, true},
                                           {true, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "hydraulic " << c.hydraulic << " thermal " << c.thermal << " open " << c.openEdges);
        const ErosionSettings settings = Parts(c.hydraulic, c.thermal, c.openEdges);
        Erosion erosion(map.heights, map.size, settings);
        const double before = erosion.terrainVolume();
        for (int step = 0; step < settings.steps; ++step)
            erosion.step();
        const ErosionBalance& balance = erosion.balance();
        const double water = erosion.waterVolume();
        const ErodedTerrain eroded = erosion.finish();
        double after = 0;
        for (float height : eroded.heights)
            after += height;
        EXPECT_NEAR(after + balance.sedimentOutflow, before, 1e-5 * before);
        EXPECT_NEAR(water, balance.rain - balance.evaporated - balance.waterOutflow, 1e-5 * balance.rain);
        if (!c.openEdges) {
            EXPECT_EQ(balance.waterOutflow + balance.sedimentOutflow, 0.0);
        } else if (c.hydraulic) {
            EXPECT_GT(balance.waterOutflow, 0);
        }
        EXPECT_EQ(balance.rain > 0 && balance.evaporated > 0, c.hydraulic);
    }
}

TEST(Erosion, SameMapOnAnyThreadCount) {
    const Map map = Noise(128);
    const ErosionSettings settings = Parts(true, true, true);
    const auto reference = ErodeHeightMap(map.heights, map.size, settings, 1);
    ASSERT_TRUE(reference);
    EXPECT_NE(reference->heights, map.heights);
    for (int threads : {1, 2, 0}) {
        SCOPED_TRACE(threads);
        const auto eroded = ErodeHeightMap(map.heights, map.size, settings, threads);
        ASSERT_TRUE(eroded);
        const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
        };
        EXPECT_TRUE(same(eroded->heights, reference->heights));
        EXPECT_TRUE(same(eroded->flow, reference->flow));
        EXPECT_TRUE(same(eroded->deposition, reference->deposition));
    }
}

// Every control at both ends of its range, on maps that stress the model: the result stays finite
// and inside the heights the map started with (erosion only moves material, downhill or with water).
TEST(Erosion, ExtremeSettingsStayFiniteAndInRange) {
    std::vector<ErosionSettings> settings;
    for (float rain : {kRainRange.min, kRainRange.max})
        for (float strength : {kStrengthRange.min, kStrengthRange.max})
            for (float talus : {kTalusRange.min, kTalusRange.max}) {
                ErosionSettings s = Parts(true, true, true);
                s.rain = rain, s.strength = strength, s.talusDegrees = talus;
                s.steps = int(kErosionStepsRange.min);
                settings.push_back(s);
                s.steps = 200;
                settings.push_back(s);
            }
    const std::vector<Map> maps = {Map{{0.5f}, 1}, Map{std::vector<float>(32 * 32, 0.4f), 32}, Spike(33),
                                   Cone(64), Noise(64)};
    for (const Map& map : maps)
        for (const ErosionSettings& s : settings) {
            SCOPED_TRACE(testing::Message()
                         << "size " << map.size << " rain " << s.rain << " strength " << s.strength
                         << " talus " << s.talusDegrees << " steps " << s.steps);
            const auto eroded = ErodeHeightMap(map.heights, map.size, s);
            ASSERT_TRUE(eroded);
            const auto [low, high] = std::minmax_element(map.heights.begin(), map.heights.end());
            const float slack = 1e-5f * std::max(1.0f, *high - *low);
            for (size_t i = 0; i < eroded->heights.size(); ++i) {
                ASSERT_TRUE(std::isfinite(eroded->heights[i]) && std::isfinite(eroded->flow[i])) << i;
                ASSERT_GE(eroded->heights[i], *low - slack) << i;
                ASSERT_LE(eroded->heights[i], *high + slack) << i;
                ASSERT_GE(eroded->flow[i], 0.0f) << i;
            }
        }
    const auto big = Noise(1024);
    ErosionSettings s = Parts(true, true, true);
    s.steps = 2;
    const auto eroded = ErodeHeightMap(big.heights, big.size, s);
    ASSERT_TRUE(eroded);
    EXPECT_TRUE(std::all_of(eroded->heights.begin(), eroded->heights.end(),
                            [](float h) { return std::isfinite(h); }));
}

// The steepest maps a picture may bring (samples of -65536 and 65536 side by side, and one peak of
// 65536 over ground at -65536) with every part on and every control at either end of its range:
// heights, flow and deposition stay finite numbers.
TEST(Erosion, PictureHeightExtremesStayFinite) {
    constexpr float kHighest = float(kLargestPictureHeight);
    const uint16_t n = 32;
    Map checker{std::vector<float>(size_t{n} * n), n};
    for (size_t i = 0; i < checker.heights.size(); ++i)
        checker.heights[i] = (i % n + i / n) % 2 ? kHighest : -kHighest;
    Map peak{std::vector<float>(size_t{n} * n, -kHighest), n};
    peak.heights[size_t{n / 2} * n + n / 2] = kHighest;
    for (const Map& map : {checker, peak})
        for (float rain : {kRainRange.min, kRainRange.max})
            for (float strength : {kStrengthRange.min, kStrengthRange.max})
                for (float talus : {kTalusRange.min, kTalusRange.max})
                    for (float uplift : {kUpliftRange.min, kUpliftRange.max}) {
                        ErosionSettings s = Parts(true, true, true);
                        s.drainage = true;
                        s.rain = rain, s.strength = strength, s.talusDegrees = talus, s.uplift = uplift;
                        s.areaExponent = kAreaExponentRange.max;
                        SCOPED_TRACE(testing::Message() << "rain " << rain << " strength " << strength
                                                        << " talus " << talus << " uplift " << uplift);
                        const auto eroded = ErodeHeightMap(map.heights, map.size, s);
                        ASSERT_TRUE(eroded);
                        for (size_t i = 0; i < eroded->heights.size(); ++i)
                            ASSERT_TRUE(std::isfinite(eroded->heights[i]) && std::isfinite(eroded->flow[i]) &&
                                        std::isfinite(eroded->deposition[i]))
                                << i;
                    }
}

// Rain falls evenly on a cone, so the water flows off it alike in every direction: the flow mask
// looks the same under the grid's quarter turns and mirrors (to 0.1 % of its largest value: the sums
// of mirrored cells round in other orders), and along a ring it varies little.
TEST(Erosion, FlowOffAConeIsRadiallySymmetric) {
    const uint16_t n = 64;
    const Map cone = Cone(n);
    ErosionSettings settings = Parts(true, false, true);
    const auto eroded = ErodeHeightMap(cone.heights, n, settings);
    ASSERT_TRUE(eroded);
    const auto flow = [&](int r, int c) { return eroded->flow[size_t(r) * n + c]; };
    float largest = *std::max_element(eroded->flow.begin(), eroded->flow.end());
    ASSERT_GT(largest, 0.0f);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const float v = flow(r, c);
            for (float mirrored :
                 {flow(c, r), flow(n - 1 - r, c), flow(r, n - 1 - c), flow(n - 1 - c, n - 1 - r)})
                ASSERT_NEAR(mirrored, v, 1e-3f * largest) << r << "," << c;
        }
    // Along the ring at a third of the radius the flow stays within 25 % of its mean: the four pipes
    // of a cell favour the axes somewhat over the diagonals.
    const float centre = (n - 1) / 2.0f, radius = n / 6.0f;
    std::vector<float> ring;
    for (int k = 0; k < 64; ++k) {
        const float angle = float(k) * 6.2831853f / 64;
        ring.push_back(flow(int(std::lround(centre + radius * std::sin(angle))),
                            int(std::lround(centre + radius * std::cos(angle)))));
    }
    const float mean = std::accumulate(ring.begin(), ring.end(), 0.0f) / float(ring.size());
    for (float v : ring)
        EXPECT_NEAR(v, mean, 0.25f * mean);
}

TEST(Erosion, CancelStopsTheRun) {
    const Map map = Noise(64);
    ErosionRunControl control;
    control.cancel = true;
    EXPECT_FALSE(ErodeHeightMap(map.heights, map.size, Parts(true, true, true), 0, &control));
    EXPECT_EQ(control.stepsDone.load(), 0);
    control.cancel = false;
    EXPECT_TRUE(ErodeHeightMap(map.heights, map.size, Parts(true, true, true), 0, &control));
    EXPECT_EQ(control.stepsDone.load(), 60);
}

// A run stopped after some steps gives the map and masks of a run of that many steps; the map it
// shows after each step is the one that run would finish with.
TEST(Erosion, StopKeepsTheStepsDone) {
    const Map map = Noise(64);
    const ErosionSettings settings = Parts(true, true, true);
    constexpr int kStopAfter = 7;
    ErosionRunControl control;
    std::vector<std::vector<float>> shown;
    control.afterStep = [&](const Erosion& erosion) {
        shown.push_back(erosion.heightsNow());
        if (erosion.stepsTaken() == kStopAfter)
            control.stop = true;
    };
    const auto stopped = ErodeHeightMap(map.heights, map.size, settings, 0, &control);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->steps, kStopAfter);
    ASSERT_EQ(shown.size(), size_t(kStopAfter));
    for (int steps : {1, 4, kStopAfter}) {
        SCOPED_TRACE(steps);
        ErosionSettings shorter = settings;
        shorter.steps = steps;
        const auto expected = ErodeHeightMap(map.heights, map.size, shorter, 1);
        ASSERT_TRUE(expected);
        EXPECT_EQ(shown[size_t(steps) - 1], expected->heights);
        if (steps == kStopAfter) {
            EXPECT_EQ(stopped->heights, expected->heights);
            EXPECT_EQ(stopped->flow, expected->flow);
            EXPECT_EQ(stopped->deposition, expected->deposition);
        }
    }
}

// The slide's threshold is on the slope's length, alike in every direction: a plane a little
// steeper than the talus angle slides whichever way it faces, one a little less steep stays as it
// is. A threshold on the drop to each of the eight neighbours held planes facing between them up
// to 8 % steeper than the talus angle, and the slopes it left formed facets along the axes and
// diagonals.
TEST(Erosion, ThePlanesTheSlideLeavesAreAlikeInEveryDirection) {
    const uint16_t n = 16;
    ErosionSettings settings;
    settings.thermal = true;
    settings.steps = 1;
    const float perCell =
        std::tan(settings.talusDegrees * 0.017453292f) * kGroundExtent / kHeightScaleRange.start / n;
    for (float degrees : {0.0f, 10.0f, 22.5f, 26.6f, 45.0f, 67.5f, 112.5f, 200.0f, 315.0f})
        for (float steepness : {0.97f, 1.03f}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, " << steepness << " x the talus slope");
            const float x = std::cos(degrees * 0.017453292f), y = std::sin(degrees * 0.017453292f);
            Map plane{std::vector<float>(size_t{n} * n), n};
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    plane.heights[size_t(r) * n + c] =
                        2.0f + steepness * perCell * (float(c) * x + float(r) * y);
            const auto slid = ErodeHeightMap(plane.heights, n, settings);
            ASSERT_TRUE(slid);
            EXPECT_EQ(slid->heights != plane.heights, steepness > 1);
        }
}

// Erosion makes landforms, not grid artefacts: the eroded map's fine detail favours no direction
// (the spectral figure at most 1.25). When the sediment rode with the pipes' outflow it hopped from
// cell to cell and settled in a checkerboard, seen as diagonal hatching once the slide smoothed the
// ground around it (1.52 here) and, on the coarser map, as hatching with the pipes alone (2.15).
TEST(Erosion, DefaultSettingsTakeTheNeedlesOffMountainsWithoutHatching) {
    const Map before = Mountains(2);
    const auto eroded = ErodeHeightMap(before.heights, before.size, Both());
    ASSERT_TRUE(eroded);
    const float spikesBefore = Spikiness(before), spikesAfter = Spikiness({eroded->heights, before.size});
    EXPECT_LE(spikesAfter, spikesBefore / 2) << spikesBefore << " -> " << spikesAfter;
    EXPECT_LE(SpectralAnisotropy(eroded->heights, before.size), 1.25);

    const Map coarser = Mountains(1);
    ErosionSettings pipes;
    pipes.hydraulic = true;
    const auto piped = ErodeHeightMap(coarser.heights, coarser.size, pipes);
    ASSERT_TRUE(piped);
    EXPECT_LE(SpectralAnisotropy(piped->heights, coarser.size), 1.25);
}

} // namespace

namespace {

// The job's own thread runs the time steps itself, so ThreadSanitizer (which cannot see into the
// uninstrumented oneTBB library) checks the start, cancel and hand-over between the two threads.
constexpr int kOneWorker = 1;

// Polls as the view does once a frame, for as long as a slow machine may need.
std::optional<ErodedTerrain> WaitForResult(BackgroundErosion& job) {
    for (int poll = 0; poll < 600000; ++poll) {
        if (auto result = job.takeResult())
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

TEST(BackgroundErosion, GivesTheSameMapAsARunInPlace) {
    const Map map = Noise(64);
    const ErosionSettings settings = Parts(true, true, true);
    BackgroundErosion job;
    EXPECT_FALSE(job.busy());
    job.start(map.heights, map.size, settings, kOneWorker);
    EXPECT_TRUE(job.busy());
    const auto result = WaitForResult(job);
    ASSERT_TRUE(result);
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.takeResult());
    EXPECT_EQ(result->heights, ErodeHeightMap(map.heights, map.size, settings, 1)->heights);
}

// With no interval the run offers its map after every step: each one taken is the map of the
// steps it names. A stop ends the run early with the result of the steps done.
TEST(BackgroundErosion, OffersPartialMapsAndStopsWithTheStepsDone) {
    const Map map = Noise(128);
    ErosionSettings settings = Parts(true, true, true);
    settings.steps = int(kErosionStepsRange.max);
    BackgroundErosion job(std::chrono::milliseconds(0));
    job.start(map.heights, map.size, settings, kOneWorker);
    std::optional<PartialErosion> partial;
    for (int poll = 0; poll < 600000 && !partial; ++poll) {
        partial = job.takePartial();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    job.stop();
    const auto result = WaitForResult(job);
    ASSERT_TRUE(partial);
    ASSERT_TRUE(result);
    EXPECT_FALSE(job.takePartial());
    EXPECT_LE(partial->steps, result->steps);
    for (const auto& [steps, heights] :
         {std::pair<int, const std::vector<float>*>{partial->steps, &partial->heights},
          std::pair{result->steps, &result->heights}}) {
        ErosionSettings shorter = settings;
        shorter.steps = steps;
        EXPECT_EQ(*heights, ErodeHeightMap(map.heights, map.size, shorter, 1)->heights) << steps;
    }
}

// A control changed during a run restarts it: only the last start's result arrives. A cancelled
// run gives nothing, and a job destroyed while it runs stops it.
TEST(BackgroundErosion, RestartCancelAndDestructionDuringARun) {
    const Map map = Noise(256);
    ErosionSettings slow = Parts(true, true, true);
    slow.steps = int(kErosionStepsRange.max);
    ErosionSettings quick = Parts(false, true, true);
    quick.steps = 3;
    BackgroundErosion job;
    job.start(map.heights, map.size, slow, kOneWorker);
    job.start(map.heights, map.size, quick, kOneWorker);
    const auto result = WaitForResult(job);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->heights, ErodeHeightMap(map.heights, map.size, quick, 1)->heights);

    job.start(map.heights, map.size, slow, kOneWorker);
    job.cancel();
    EXPECT_FALSE(job.busy());
    EXPECT_FALSE(job.takeResult());
    EXPECT_LT(job.progress(), 1.0f);

    auto destroyed = std::make_unique<BackgroundErosion>();
    destroyed->start(map.heights, map.size, slow, kOneWorker);
    destroyed.reset();
}

} // namespace

namespace {

// The masks leave as 16-bit PNGs beside the height map; read back as pictures they give each
// mask scaled from its range onto [0, 1], to within one step of 65535. After the drainage there
// are four, its flow written as log(1 + cells).
TEST(ErosionMaskExport, WritesTheMasksBesideTheHeightMap) {
    EXPECT_EQ(ErosionMaskPaths("/maps/terrain.png", false),
              (std::vector<std::string>{"/maps/terrain-flow.png", "/maps/terrain-deposition.png"}));
    EXPECT_EQ(ErosionMaskPaths("/maps/terrain.png", true),
              (std::vector<std::string>{"/maps/terrain-flow.png", "/maps/terrain-deposition.png",
                                        "/maps/terrain-channels.png", "/maps/terrain-wear.png"}));
    const Map map = Noise(64);
    const auto folder =
        std::filesystem::temp_directory_path() / ("erosion-masks-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string heightMapPath = (folder / "terrain.tif").string();
    for (bool drainage : {false, true}) {
        SCOPED_TRACE(drainage ? "drainage" : "pipes and slide");
        ErosionSettings settings = Parts(true, true, true);
        settings.drainage = drainage;
        const auto eroded = ErodeHeightMap(map.heights, map.size, settings);
        ASSERT_TRUE(eroded);
        ASSERT_EQ(eroded->channels.empty(), !drainage);
        ExportErosionMasks(heightMapPath, eroded->flow, eroded->deposition, eroded->channels, eroded->wear,
                           map.size);
        const std::vector<std::string> paths = ErosionMaskPaths(heightMapPath, drainage);
        std::vector<float> flow = eroded->flow;
        if (drainage)
            std::transform(flow.begin(), flow.end(), flow.begin(),
                           [](float cells) { return std::log1p(cells); });
        const std::vector<const std::vector<float>*> masks{&flow, &eroded->deposition, &eroded->channels,
                                                           &eroded->wear};
        for (size_t k = 0; k < paths.size(); ++k) {
            SCOPED_TRACE(paths[k]);
            const SourcePictureLoad load = LoadSourcePicture(paths[k]);
            ASSERT_TRUE(load.picture) << load.error;
            const auto [low, high] = std::minmax_element(masks[k]->begin(), masks[k]->end());
            ASSERT_LT(*low, *high);
            for (size_t i = 0; i < masks[k]->size(); ++i)
                ASSERT_NEAR(load.picture->samples[i], ((*masks[k])[i] - *low) / (*high - *low), 1.5f / 65535)
                    << i;
        }
    }
    std::filesystem::remove_all(folder);
}

} // namespace
