// The erosion model.
//
// Units. A height of the map is the unit of length. The grid of the viewer is 512 scene units wide
// and the start height scale is 60, so the map is 512 / 60 heights wide and a cell of a map of side
// n is l = (512 / 60) / n heights across: slopes and the talus angle are the ones seen at the start
// scale, and the height-scale slider of the view never reaches the model.
//
// Fields per cell: terrain b, water depth d, suspended sediment s (both as heights), the outflow
// flux f towards each of the four neighbours (volume per time) and the accumulated flow. One time
// step of length dt (the virtual-pipe model of shallow water):
//   rain         d1 = d + rain
//   flux         f_k = max(0, f_k + dt g l (b + d1 - b_k - d1_k)), then all four scaled by
//                K = min(1, d1 l^2 / (dt sum f)) so that no cell sends more water than it holds
//   water        d2 = d1 + dt (sum f_in - sum f_out) / l^2
//   transport    each pipe carries the share dt f_k / (d1 l^2) of the cell's sediment
//   velocity     u = (f_R(left) - f_L + f_R - f_L(right)) / (2 l dm), v likewise, dm = (d1 + d2) / 2
//   capacity     C = Kc max(sin a, 0.05) |(u, v)|, a the terrain's tilt from central differences
//   erosion      if C > s: dissolve Ks (C - s), at most half the drop to the lowest neighbour
//                else: deposit Kd (s - C); Ks and Kd grow with the strength
//   evaporation  d2 = d2 (1 - Ke)
// Thermal: a cell whose drop to any of its eight neighbours is steeper than the talus angle T sends
// Kt / 2 of its largest excess drop (drop - l_k tan T) to those neighbours, shared by their excess.
// At the end the suspended sediment settles where it is.
//
// Edges. Thermal erosion treats the map's edge as a wall. With open edges (the default) water
// drains out of the map as if the cell beyond had the edge cell's terrain and no water, and takes
// its share of sediment along; with closed edges no flux crosses the edge. So the volume of the
// terrain after a run is the volume before less the sediment that left through open edges, and
// the water on the map is the rain less evaporation and outflow.
#include "terrain/Erosion.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
constexpr float kMapWidthInHeights = 512.0f / 60.0f;
constexpr float kTimeStep = 0.05f;
constexpr float kGravity = 9.81f;
constexpr float kEvaporation = 0.05f;
constexpr float kCapacity = 0.1f;
constexpr float kMinimumTilt = 0.05f;
constexpr float kDissolving = 0.1f;
constexpr float kDeposition = 0.1f;
constexpr float kThermalRate = 0.5f;
constexpr float kStillWater = 1e-6f;

template <typename Body> void ForEachRow(int rows, const Body& body) {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, rows),
        [&](const tbb::blocked_range<int>& range) {
            for (int r = range.begin(); r != range.end(); ++r)
                body(r);
        },
        tbb::static_partitioner());
}

double SumInOrder(const std::vector<double>& rows) {
    return std::accumulate(rows.begin(), rows.end(), 0.0);
}
} // namespace

Erosion::Erosion(const std::vector<float>& heights, uint16_t size, const ErosionSettings& chosen)
    : n(size), settings(chosen), cellSize(kMapWidthInHeights / size), initial(heights), terrain(heights) {
    const size_t cells = size_t(n) * n;
    for (auto* field : {&water, &sediment, &nextTerrain, &nextWater, &nextSediment, &fluxLeft, &fluxRight,
                        &fluxUp, &fluxDown, &sedimentShare, &flowMask, &slideOut, &slideExcess})
        field->assign(cells, 0.0f);
    for (auto* rows : {&rowEvaporated, &rowWaterOut, &rowSedimentOut})
        rows->assign(n, 0.0);
}

void Erosion::step() {
    if (settings.hydraulic) {
        rainAndFlux();
        flowAndErode();
    }
    if (settings.thermal)
        thermalSlide();
}

void Erosion::rainAndFlux() {
    const float rain = settings.rain;
    const float gain = kTimeStep * kGravity * cellSize;
    const float area = cellSize * cellSize;
    ForEachRow(n, [&](int r) {
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            const float depth = water[i] + rain;
            const float surface = terrain[i] + depth;
            // Beyond an open edge lies the edge cell's own terrain without water.
            auto flux = [&](float old, bool inside, size_t j) {
                if (!inside && !settings.openEdges)
                    return 0.0f;
                const float drop = inside ? surface - (terrain[j] + water[j] + rain) : depth;
                return std::max(0.0f, old + gain * drop);
            };
            float left = flux(fluxLeft[i], c > 0, i - 1);
            float right = flux(fluxRight[i], c < n - 1, i + 1);
            float up = flux(fluxUp[i], r > 0, i - n);
            float down = flux(fluxDown[i], r < n - 1, i + n);
            const float outflow = (left + right + up + down) * kTimeStep;
            if (outflow > depth * area) {
                const float scale = depth * area / outflow;
                left *= scale, right *= scale, up *= scale, down *= scale;
            }
            fluxLeft[i] = left, fluxRight[i] = right, fluxUp[i] = up, fluxDown[i] = down;
            // The sediment each unit of outflux carries along in this step.
            sedimentShare[i] = depth > 0 ? sediment[i] * kTimeStep / (depth * area) : 0.0f;
        }
    });
}

void Erosion::flowAndErode() {
    const float rain = settings.rain;
    const float area = cellSize * cellSize, perArea = 1.0f / area;
    const float perCell = 1.0f / cellSize, perTwoCells = 0.5f / cellSize;
    // The slope between the neighbours on either side, or towards the one there is at an edge.
    auto slope = [&](bool before, bool after, float low, float high) {
        return before && after ? (high - low) * perTwoCells : before || after ? (high - low) * perCell : 0.0f;
    };
    const float dissolving = kDissolving * settings.strength;
    const float deposition = kDeposition * settings.strength;
    ForEachRow(n, [&](int r) {
        double evaporated = 0, waterOut = 0, sedimentOut = 0;
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            const bool hasLeft = c > 0;
            const bool hasRight = c < n - 1;
            const bool hasUp = r > 0;
            const bool hasDown = r < n - 1;
            const float depth = water[i] + rain;
            const float inLeft = hasLeft ? fluxRight[i - 1] : 0, inRight = hasRight ? fluxLeft[i + 1] : 0;
            const float inUp = hasUp ? fluxDown[i - n] : 0, inDown = hasDown ? fluxUp[i + n] : 0;
            const float outFlux = fluxLeft[i] + fluxRight[i] + fluxUp[i] + fluxDown[i];
            const float out = outFlux * kTimeStep;
            const float in = (inLeft + inRight + inUp + inDown) * kTimeStep;
            const float newDepth = std::max(0.0f, depth + (in - out) * perArea);

            float load = sediment[i] - sedimentShare[i] * outFlux;
            load += (hasLeft ? inLeft * sedimentShare[i - 1] : 0) +
                    (hasRight ? inRight * sedimentShare[i + 1] : 0) +
                    (hasUp ? inUp * sedimentShare[i - n] : 0) + (hasDown ? inDown * sedimentShare[i + n] : 0);
            const float edgeFlux = (hasLeft ? 0 : fluxLeft[i]) + (hasRight ? 0 : fluxRight[i]) +
                                   (hasUp ? 0 : fluxUp[i]) + (hasDown ? 0 : fluxDown[i]);
            if (edgeFlux > 0) {
                waterOut += kTimeStep * edgeFlux * perArea;
                sedimentOut += sedimentShare[i] * edgeFlux;
            }

            const float meanDepth = 0.5f * (depth + newDepth);
            float speed = 0;
            if (meanDepth > kStillWater) {
                const float perCrossSection = perTwoCells / meanDepth;
                const float u = (inLeft - fluxLeft[i] + fluxRight[i] - inRight) * perCrossSection;
                const float v = (inUp - fluxUp[i] + fluxDown[i] - inDown) * perCrossSection;
                speed = std::sqrt(u * u + v * v);
            }
            const float b = terrain[i];
            const float bl = hasLeft ? terrain[i - 1] : b, br = hasRight ? terrain[i + 1] : b;
            const float bu = hasUp ? terrain[i - n] : b, bd = hasDown ? terrain[i + n] : b;
            const float gx = slope(hasLeft, hasRight, bl, br);
            const float gy = slope(hasUp, hasDown, bu, bd);
            const float tilt = std::sqrt(gx * gx + gy * gy);
            const float sine = tilt / std::sqrt(1.0f + tilt * tilt);
            const float capacity = kCapacity * std::max(sine, kMinimumTilt) * speed;

            float height = b;
            if (capacity > load) {
                const float lowest = std::min({bl, br, bu, bd});
                const float amount =
                    std::min(dissolving * (capacity - load), 0.5f * std::max(0.0f, b - lowest));
                height -= amount, load += amount;
            } else {
                const float amount = deposition * (load - capacity);
                height += amount, load -= amount;
            }
            const float vapour = newDepth * kEvaporation;
            evaporated += vapour;
            nextWater[i] = newDepth - vapour;
            nextTerrain[i] = height;
            nextSediment[i] = load;
            flowMask[i] += out * perArea;
        }
        rowEvaporated[r] = evaporated, rowWaterOut[r] = waterOut, rowSedimentOut[r] = sedimentOut;
    });
    terrain.swap(nextTerrain), water.swap(nextWater), sediment.swap(nextSediment);
    totals.rain += double(settings.rain) * n * n;
    totals.evaporated += SumInOrder(rowEvaporated);
    totals.waterOutflow += SumInOrder(rowWaterOut);
    totals.sedimentOutflow += SumInOrder(rowSedimentOut);
}

void Erosion::thermalSlide() {
    const float tanTalus = std::tan(settings.talusDegrees * 0.017453292f);
    const float rate = 0.5f * kThermalRate * settings.strength;
    const float straight = tanTalus * cellSize, diagonal = straight * std::sqrt(2.0f);
    // Calls visit(neighbour index, the drop that is still stable towards it) for each of the eight.
    auto forNeighbours = [&](int r, int c, auto&& visit) {
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int nr = r + dr, nc = c + dc;
                if ((dr || dc) && nr >= 0 && nr < n && nc >= 0 && nc < n)
                    visit(size_t(nr) * n + nc, dr && dc ? diagonal : straight);
            }
    };
    ForEachRow(n, [&](int r) {
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            float largest = 0, total = 0;
            forNeighbours(r, c, [&](size_t j, float stable) {
                const float excess = terrain[i] - terrain[j] - stable;
                if (excess > 0)
                    largest = std::max(largest, excess), total += excess;
            });
            slideOut[i] = rate * largest;
            slideExcess[i] = total;
        }
    });
    ForEachRow(n, [&](int r) {
        for (int c = 0; c < n; ++c) {
            const size_t i = size_t(r) * n + c;
            float received = 0;
            // A higher neighbour sends here the share of its slide that this cell's excess makes.
            forNeighbours(r, c, [&](size_t j, float stable) {
                const float excess = terrain[j] - terrain[i] - stable;
                if (excess > 0)
                    received += slideOut[j] * (excess / slideExcess[j]);
            });
            nextTerrain[i] = terrain[i] - slideOut[i] + received;
        }
    });
    terrain.swap(nextTerrain);
}

ErodedTerrain Erosion::finish() {
    ErodedTerrain result{std::move(terrain), std::move(flowMask), std::vector<float>(initial.size())};
    for (size_t i = 0; i < initial.size(); ++i) {
        result.heights[i] += sediment[i];
        result.deposition[i] = result.heights[i] - initial[i];
    }
    sediment.assign(sediment.size(), 0.0f);
    return result;
}

double Erosion::sum(const std::vector<float>& field) const {
    return tbb::parallel_deterministic_reduce(
        tbb::blocked_range<size_t>(0, field.size(), 4096), 0.0,
        [&](const tbb::blocked_range<size_t>& range, double partial) {
            for (size_t i = range.begin(); i != range.end(); ++i)
                partial += field[i];
            return partial;
        },
        [](double a, double b) { return a + b; });
}

double Erosion::terrainVolume() const {
    return sum(terrain) + sum(sediment);
}
double Erosion::waterVolume() const {
    return sum(water);
}
double Erosion::sedimentVolume() const {
    return sum(sediment);
}

std::optional<ErodedTerrain> ErodeHeightMap(const std::vector<float>& heights, uint16_t size,
                                            const ErosionSettings& settings, int threadCount,
                                            const std::atomic<bool>* cancel, std::atomic<int>* progress) {
    tbb::task_arena arena(threadCount > 0 ? threadCount : tbb::task_arena::automatic);
    return arena.execute([&]() -> std::optional<ErodedTerrain> {
        Erosion erosion(heights, size, settings);
        for (int step = 0; step < settings.steps; ++step) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return std::nullopt;
            erosion.step();
            if (progress)
                progress->store(step + 1, std::memory_order_relaxed);
        }
        return erosion.finish();
    });
}
