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
//   transport    the sediment moves with the water's velocity at the start of the step (the net
//                flux through the cell's faces over the depth) by (u, v) dt / l cells, at most one
//                along each axis, and is shared out bilinearly among the four cells around where
//                it lands (conservative semi-Lagrangian); when it rode with the pipes' outflow, a
//                cell that sent all its water on sent all its sediment too, so the load hopped
//                from cell to cell, odd against even, and settled as a checkerboard that the
//                slide turned into diagonal hatching
//   velocity     u = (f_R(left) - f_L + f_R - f_L(right)) / (2 l dm), v likewise, dm = (d1 + d2) / 2
//   capacity     C = Kc max(sin a, 0.05) |(u, v)|, a the terrain's tilt from central differences
//   erosion      if C > s: dissolve Ks (C - s), at most half the drop to the lowest neighbour
//                else: deposit Kd (s - C); Ks and Kd grow with the strength
//   evaporation  d2 = d2 (1 - Ke)
// Thermal: a cell whose steepest descent S (over the eight facets between it and its neighbours)
// is steeper than the talus angle T sends Kt / 2 of the excess drop l (S - tan T) to its lower
// neighbours, shared by drop times contour width. The threshold is the slope's length, the same in
// every direction: one on the drop to each neighbour (l_k tan T) holds slopes up to 8 % steeper
// between the neighbours' directions than along them, and the slopes it leaves form facets along
// the axes and diagonals.
// At the end the suspended sediment settles where it is.
//
// Edges. Thermal erosion treats the map's edge as a wall. With open edges (the default) water
// drains out of the map as if the cell beyond had the edge cell's terrain and no water, and takes
// its share of sediment along; with closed edges no flux crosses the edge. So the volume of the
// terrain after a run is the volume before less the sediment that left through open edges, and
// the water on the map is the rain less evaporation and outflow.
#include "terrain/Erosion.h"

#include "terrain/ArenaCrew.h"
#include "terrain/YieldingThreads.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {
constexpr float kMapWidthInHeights = kGroundExtent / kHeightScaleRange.start;
constexpr float kTimeStep = 0.05f;
constexpr float kGravity = 9.81f;
constexpr float kEvaporation = 0.05f;
constexpr float kCapacity = 0.1f;
constexpr float kMinimumTilt = 0.05f;
constexpr float kDissolving = 0.1f;
constexpr float kDeposition = 0.1f;
constexpr float kThermalRate = 0.5f;
constexpr float kStillWater = 1e-6f;
constexpr float kSmallestFloat = std::numeric_limits<float>::denorm_min();
// The fewest rows a band has: the hydraulic step makes the flux of a band's two outer rows twice.
constexpr int kBandRows = 32;

// Which of a cell's four neighbours lie on the map: tested at the edges, known in the interior,
// where every test then folds away.
struct Neighbours {
    bool left, right, up, down;
};
struct AllNeighbours {
    static constexpr bool left = true, right = true, up = true, down = true;
};

// Calls body(first, end) for bands of rows, handed to the worker threads as they come free, so that
// a thread the system holds up does not hold up the pass. Which thread makes a row, and where the
// bands begin, changes no value.
template <typename Body> void ForEachBand(int rows, const Body& body) {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, rows, kBandRows),
        [&](const tbb::blocked_range<int>& range) { body(range.begin(), range.end()); },
        tbb::auto_partitioner());
}

template <typename Body> void ForEachRow(int rows, const Body& body) {
    ForEachBand(rows, [&](int first, int end) {
        for (int r = first; r != end; ++r)
            body(r);
    });
}

// Calls cell(c, neighbours) for every cell of row r of a map of side n.
template <typename Cell> void ForEachCell(int n, int r, const Cell& cell) {
    const bool up = r > 0, down = r < n - 1;
    const auto edge = [&](int c) { cell(c, Neighbours{c > 0, c < n - 1, up, down}); };
    if (!up || !down || n < 3) {
        for (int c = 0; c < n; ++c)
            edge(c);
        return;
    }
    edge(0);
    // No cell of a pass reads what another cell of the same pass writes.
#pragma GCC ivdep
    for (int c = 1; c < n - 1; ++c)
        cell(c, AllNeighbours{});
    edge(n - 1);
}

double SumInOrder(const std::vector<double>& rows) {
    return std::accumulate(rows.begin(), rows.end(), 0.0);
}
} // namespace

// One row's new outflow fluxes and how far its cells' sediment moves along the row and the column,
// in cells (signed: towards the right and the bottom positive, at most one).
struct Erosion::FluxRow {
    float *left, *right, *up, *down, *shiftX, *shiftY;
};

Erosion::Erosion(const std::vector<float>& heights, uint16_t size, const ErosionSettings& chosen)
    : n(size), cells(size_t(size) * size), settings(chosen), cellSize(kMapWidthInHeights / size),
      stableDrop(std::tan(settings.talusDegrees * 0.017453292f) * cellSize), initial(heights),
      fields(kFieldCount, cells) {
    float** const named[kFieldCount] = {&terrain,      &water,         &sediment,   &nextTerrain,  &nextWater,
                                        &nextSediment, &fluxLeft,      &fluxRight,  &fluxUp,       &fluxDown,
                                        &nextFluxLeft, &nextFluxRight, &nextFluxUp, &nextFluxDown, &flowMask,
                                        &slideOut,     &slideWeight};
    for (size_t k = 0; k < kFieldCount; ++k)
        *named[k] = fields.field(k);
    std::copy(heights.begin(), heights.end(), terrain);
    for (auto* rows : {&rowEvaporated, &rowWaterOut, &rowSedimentOut})
        rows->assign(n, 0.0);
    if (settings.drainage)
        drainage.emplace(size, settings);
}

void Erosion::step() {
    ++taken;
    if (settings.hydraulic)
        hydraulicStep();
    if (settings.thermal)
        thermalSlide();
    if (drainage)
        drainageStep();
}

// The drainage works on the ground alone; the sediment the pipes carry stays in the water.
void Erosion::drainageStep() {
    drained.assign(terrain, terrain + cells);
    drainage->step(drained);
    std::copy(drained.begin(), drained.end(), terrain);
}

void Erosion::hydraulicStep() {
    ForEachBand(n, [&](int first, int end) { hydraulicBand(first, end); });
    std::swap(terrain, nextTerrain), std::swap(water, nextWater), std::swap(sediment, nextSediment);
    std::swap(fluxLeft, nextFluxLeft), std::swap(fluxRight, nextFluxRight);
    std::swap(fluxUp, nextFluxUp), std::swap(fluxDown, nextFluxDown);
    totals.rain += double(settings.rain) * n * n;
    totals.evaporated += SumInOrder(rowEvaporated);
    totals.waterOutflow += SumInOrder(rowWaterOut);
    totals.sedimentOutflow += SumInOrder(rowSedimentOut);
}

// The flux of a row is made just before the flow of the row above needs it, so that a step reads
// and writes each field once while its rows are in the cache. The rows just beyond the band get
// their flux made a second time, into scratch rows, by this band as well as their own.
void Erosion::hydraulicBand(int first, int end) {
    // Three rows of sediment shifts along the rows and three along the columns (the rows above,
    // here and below), two rows beyond the band's ends and the evaporation of the row whose flow is
    // made.
    std::vector<float> scratch(size_t(n) * 15);
    const auto row = [&](int k) { return scratch.data() + size_t(k) * n; };
    const auto fluxOf = [&](int r) -> FluxRow {
        float* shiftX = row((r - first + 1) % 3);
        float* shiftY = row(3 + (r - first + 1) % 3);
        if (r < first || r >= end) {
            const int k = r < first ? 6 : 10;
            return {row(k), row(k + 1), row(k + 2), row(k + 3), shiftX, shiftY};
        }
        const size_t at = size_t(r) * n;
        return {&nextFluxLeft[at], &nextFluxRight[at], &nextFluxUp[at], &nextFluxDown[at], shiftX, shiftY};
    };
    FluxRow above{}, here = fluxOf(first), below{};
    if (first > 0)
        fluxRow(first - 1, above = fluxOf(first - 1));
    fluxRow(first, here);
    for (int r = first; r < end; ++r) {
        if (r + 1 < n)
            fluxRow(r + 1, below = fluxOf(r + 1));
        flowRow(r, above, here, below, row(14));
        above = here, here = below;
    }
}

[[gnu::flatten]] void Erosion::fluxRow(int r, const FluxRow& out) const {
    const float rain = settings.rain;
    const float gain = kTimeStep * kGravity * cellSize;
    const float area = cellSize * cellSize;
    const float perTwoCells = 0.5f / cellSize, cellsPerSpeed = kTimeStep / cellSize;
    const size_t rowStart = size_t(r) * n;
    ForEachCell(n, r, [&](int c, auto has) {
        const size_t i = rowStart + c;
        const float depth = water[i] + rain;
        const float surface = terrain[i] + depth;
        // Beyond an open edge lies the edge cell's own terrain without water.
        const auto flux = [&](float old, bool inside, size_t j) {
            if (!inside && !settings.openEdges)
                return 0.0f;
            const float drop = inside ? surface - (terrain[j] + water[j] + rain) : depth;
            return std::max(0.0f, old + gain * drop);
        };
        float left = flux(fluxLeft[i], has.left, i - 1);
        float right = flux(fluxRight[i], has.right, i + 1);
        float up = flux(fluxUp[i], has.up, i - n);
        float down = flux(fluxDown[i], has.down, i + n);
        const float outflow = (left + right + up + down) * kTimeStep;
        const float held = depth * area;
        // Both quotients are made and then chosen, which keeps the loop free of branches.
        const float limited = held / std::max(outflow, kSmallestFloat);
        const float scale = outflow > held ? limited : 1.0f;
        out.left[c] = left * scale, out.right[c] = right * scale;
        out.up[c] = up * scale, out.down[c] = down * scale;
        // The velocity from the fluxes the step starts with, through the faces on either side.
        const float inLeft = has.left ? fluxRight[i - 1] : 0, inRight = has.right ? fluxLeft[i + 1] : 0;
        const float inUp = has.up ? fluxDown[i - n] : 0, inDown = has.down ? fluxUp[i + n] : 0;
        const float perCrossSection = perTwoCells / std::max(depth, kStillWater);
        const float u = (inLeft - fluxLeft[i] + fluxRight[i] - inRight) * perCrossSection;
        const float v = (inUp - fluxUp[i] + fluxDown[i] - inDown) * perCrossSection;
        // Nothing moves towards a closed edge, nor in still water.
        const bool rowOpen = (u < 0 ? has.left : has.right) || settings.openEdges;
        const bool columnOpen = (v < 0 ? has.up : has.down) || settings.openEdges;
        const bool moving = depth > kStillWater;
        out.shiftX[c] = rowOpen && moving ? std::clamp(u * cellsPerSpeed, -1.0f, 1.0f) : 0.0f;
        out.shiftY[c] = columnOpen && moving ? std::clamp(v * cellsPerSpeed, -1.0f, 1.0f) : 0.0f;
    });
}

[[gnu::flatten]] void Erosion::flowRow(int r, const FluxRow& above, const FluxRow& here, const FluxRow& below,
                                       float* vapours) {
    const float rain = settings.rain;
    const float area = cellSize * cellSize, perArea = 1.0f / area;
    const float perCell = 1.0f / cellSize, perTwoCells = 0.5f / cellSize;
    // The slope between the neighbours on either side, or towards the one there is at an edge.
    const auto slope = [&](bool before, bool after, float low, float high) {
        return before && after ? (high - low) * perTwoCells : before || after ? (high - low) * perCell : 0.0f;
    };
    const float dissolving = kDissolving * settings.strength;
    const float deposition = kDeposition * settings.strength;
    const size_t rowStart = size_t(r) * n;
    double waterOut = 0, sedimentOut = 0;
    ForEachCell(n, r, [&](int c, auto has) {
        const size_t i = rowStart + c;
        const float depth = water[i] + rain;
        const float inLeft = has.left ? here.right[c - 1] : 0, inRight = has.right ? here.left[c + 1] : 0;
        const float inUp = has.up ? above.down[c] : 0, inDown = has.down ? below.up[c] : 0;
        const float outFlux = here.left[c] + here.right[c] + here.up[c] + here.down[c];
        const float out = outFlux * kTimeStep;
        const float in = (inLeft + inRight + inUp + inDown) * kTimeStep;
        const float newDepth = std::max(0.0f, depth + (in - out) * perArea);

        // The share of each neighbour's sediment that lands here: its weight along the row times
        // its weight along the column.
        const auto along = [](float shift, int towards) {
            return towards == 0 ? 1.0f - std::abs(shift) : std::max(0.0f, float(towards) * shift);
        };
        const auto from = [&](const FluxRow& row, int rowTowards, int dc, size_t j) {
            return sediment[j] * along(row.shiftX[c + dc], -dc) * along(row.shiftY[c + dc], rowTowards);
        };
        float load = from(here, 0, 0, i);
        load += (has.left ? from(here, 0, -1, i - 1) : 0) + (has.right ? from(here, 0, 1, i + 1) : 0);
        if (has.up) {
            load += from(above, 1, 0, i - n) + (has.left ? from(above, 1, -1, i - n - 1) : 0) +
                    (has.right ? from(above, 1, 1, i - n + 1) : 0);
        }
        if (has.down) {
            load += from(below, -1, 0, i + n) + (has.left ? from(below, -1, -1, i + n - 1) : 0) +
                    (has.right ? from(below, -1, 1, i + n + 1) : 0);
        }
        const float edgeFlux = (has.left ? 0 : here.left[c]) + (has.right ? 0 : here.right[c]) +
                               (has.up ? 0 : here.up[c]) + (has.down ? 0 : here.down[c]);
        // What this cell sends off the map: the parts whose row or column lies beyond an edge.
        const float sx = here.shiftX[c], sy = here.shiftY[c];
        const bool offX = sx < 0 ? !has.left : sx > 0 && !has.right;
        const bool offY = sy < 0 ? !has.up : sy > 0 && !has.down;
        const float onMap = (offX ? 1.0f - std::abs(sx) : 1.0f) * (offY ? 1.0f - std::abs(sy) : 1.0f);
        // Tested apart, so that in the interior, where no cell sends anything off, the sum folds away.
        const float edgeSediment = offX || offY ? sediment[i] * (1.0f - onMap) : 0.0f;
        if (edgeFlux > 0 || edgeSediment > 0) {
            waterOut += kTimeStep * edgeFlux * perArea;
            sedimentOut += edgeSediment;
        }

        const float meanDepth = 0.5f * (depth + newDepth);
        const float perCrossSection = perTwoCells / std::max(meanDepth, kStillWater);
        const float u = (inLeft - here.left[c] + here.right[c] - inRight) * perCrossSection;
        const float v = (inUp - here.up[c] + here.down[c] - inDown) * perCrossSection;
        const float speed = meanDepth > kStillWater ? std::sqrt(u * u + v * v) : 0.0f;
        const float b = terrain[i];
        const float bl = has.left ? terrain[i - 1] : b, br = has.right ? terrain[i + 1] : b;
        const float bu = has.up ? terrain[i - n] : b, bd = has.down ? terrain[i + n] : b;
        const float gx = slope(has.left, has.right, bl, br);
        const float gy = slope(has.up, has.down, bu, bd);
        const float tilt = std::sqrt(gx * gx + gy * gy);
        const float sine = tilt / std::sqrt(1.0f + tilt * tilt);
        const float capacity = kCapacity * std::max(sine, kMinimumTilt) * speed;

        // Dissolve up to the capacity, never more than half the drop to the lowest neighbour, or
        // let the excess settle: chosen without a branch, as either is as likely as the other.
        const float lowest = std::min(std::min(bl, br), std::min(bu, bd));
        const float dissolved = std::min(dissolving * (capacity - load), 0.5f * std::max(0.0f, b - lowest));
        const float settled = capacity > load ? -dissolved : deposition * (load - capacity);
        const float vapour = newDepth * kEvaporation;
        vapours[c] = vapour;
        nextWater[i] = newDepth - vapour;
        nextTerrain[i] = b + settled;
        nextSediment[i] = load - settled;
        flowMask[i] += out * perArea;
    });
    // Summed after the row, in order, so that the loop over the cells needs no sum of its own.
    rowEvaporated[r] = std::accumulate(vapours, vapours + n, 0.0);
    rowWaterOut[r] = waterOut, rowSedimentOut[r] = sedimentOut;
}

void Erosion::thermalSlide() {
    ForEachRow(n, [&](int r) { slideRow(r); });
    ForEachRow(n, [&](int r) { receiveRow(r); });
    std::swap(terrain, nextTerrain);
}

// Calls visit(k, neighbour index or i beyond the map's edge) for the eight neighbours of cell i,
// anticlockwise from the right, so that the sides come at even k and the corners at odd k.
template <typename Has, typename Visit>
void Erosion::forNeighbours(size_t i, Has has, const Visit& visit) const {
    constexpr int kRowStep[8] = {0, -1, -1, -1, 0, 1, 1, 1}, kColumnStep[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    for (int k = 0; k < 8; ++k) {
        const int dr = kRowStep[k], dc = kColumnStep[k];
        const bool inside = (dr < 0   ? has.up
                             : dr > 0 ? has.down
                                      : true) &&
                            (dc < 0   ? has.left
                             : dc > 0 ? has.right
                                      : true);
        visit(k, inside ? i + ptrdiff_t(dr) * n + dc : i);
    }
}

namespace {
// How much of a cell's slide goes to a neighbour below it: the drop times the contour width over
// the distance (1/2 towards a side, 1/4 towards a corner, after Quinn et al. 1991), relative.
float SlideWeight(int k, float drop) {
    return (k % 2 ? 0.5f : 1.0f) * std::max(0.0f, drop);
}

// The steepest descent from a cell of height h over the eight triangles between it, a side and a
// corner neighbour (the facets of Tarboton 1997), as the drop over one cell's length. On a plane it
// is the gradient's length in every direction, where the steepest drop to one of eight neighbours
// falls short by up to 8 % between them; a lone spike keeps its full drop to its neighbours.
float SteepestDrop(float h, const float (&around)[8]) {
    float steepest = 0;
    for (int side = 0; side < 8; side += 2)
        for (int corner : {side + 1, side + 7}) {
            const float e1 = around[side], e2 = around[corner % 8];
            const float alongSide = h - e1, across = e1 - e2;
            const float inside = std::sqrt(alongSide * alongSide + across * across);
            const float alongCorner = (h - e2) * 0.70710678f;
            // The facet's own slope where its direction lies between the two, else the edge's.
            const float facet = across <= 0 ? alongSide : across >= alongSide ? alongCorner : inside;
            steepest = std::max(steepest, facet);
        }
    return steepest;
}
} // namespace

// Flattened, as the other row passes, so that the cell's code is inlined and the loop vectorised.
[[gnu::flatten]] void Erosion::slideRow(int r) {
    const float rate = 0.5f * kThermalRate * settings.strength;
    ForEachCell(n, r, [&](int c, auto has) {
        const size_t i = size_t(r) * n + c;
        const float h = terrain[i];
        float around[8], weight = 0;
        // The map's edge is a wall: beyond it stands the cell's own height. Adding nothing for the
        // higher neighbours keeps the loop free of branches.
        forNeighbours(i, has, [&](int k, size_t j) {
            around[k] = terrain[j];
            weight += SlideWeight(k, h - terrain[j]);
        });
        slideOut[i] = rate * std::max(0.0f, SteepestDrop(h, around) - stableDrop);
        slideWeight[i] = weight;
    });
}

[[gnu::flatten]] void Erosion::receiveRow(int r) {
    ForEachCell(n, r, [&](int c, auto has) {
        const size_t i = size_t(r) * n + c;
        float received = 0;
        // A higher neighbour sends here the share of its slide that this cell's weight makes; the
        // cell itself, standing in beyond the edge, sends nothing (its weight is 0).
        forNeighbours(i, has, [&](int k, size_t j) {
            const float weight = SlideWeight(k, terrain[j] - terrain[i]);
            received += slideOut[j] * (weight / std::max(slideWeight[j], kSmallestFloat));
        });
        nextTerrain[i] = terrain[i] - slideOut[i] + received;
    });
}

std::vector<float> Erosion::heightsNow() const {
    std::vector<float> heights(terrain, terrain + cells);
    for (size_t i = 0; i < cells; ++i)
        heights[i] += sediment[i];
    return heights;
}

// The results are made while the block is held: its scratch fields go back to the system first.
ErodedTerrain Erosion::finish() {
    for (size_t k = 0; k < kFieldCount; ++k) {
        const float* field = fields.field(k);
        if (field != terrain && field != sediment && field != flowMask) {
            fields.discard(k);
        }
    }
    ErodedTerrain result{heightsNow(),
                         std::vector<float>(flowMask, flowMask + cells),
                         std::vector<float>(cells),
                         taken,
                         {},
                         {}};
    for (size_t i = 0; i < cells; ++i)
        result.deposition[i] = result.heights[i] - initial[i];
    if (drainage) {
        result.flow = drainage->accumulation();
        result.deposition = drainage->deposition();
        result.channels = drainage->channels();
        result.wear = drainage->wear();
    }
    std::fill(sediment, sediment + cells, 0.0f);
    return result;
}

double Erosion::sum(const float* field) const {
    return tbb::parallel_deterministic_reduce(
        tbb::blocked_range<size_t>(0, cells, 4096), 0.0,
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

namespace {

std::optional<ErodedTerrain> Erode(const std::vector<float>& heights, uint16_t size,
                                   const ErosionSettings& settings, ErosionRunControl* control) {
    Erosion erosion(heights, size, settings);
    for (int step = 0; step < settings.steps; ++step) {
        if (control && control->cancel.load(std::memory_order_relaxed))
            return std::nullopt;
        if (control && control->stop.load(std::memory_order_relaxed))
            break;
        erosion.step();
        if (!control)
            continue;
        control->stepsDone.store(step + 1, std::memory_order_relaxed);
        if (control->afterStep)
            control->afterStep(erosion);
    }
    if (control && control->cancel.load(std::memory_order_relaxed))
        return std::nullopt;
    return erosion.finish();
}

} // namespace

std::optional<ErodedTerrain> ErodeHeightMap(const std::vector<float>& heights, uint16_t size,
                                            const ErosionSettings& settings, int threadCount,
                                            ErosionRunControl* control, ErosionPriority priority) {
    // More threads than cores only slow the run down (and make oneTBB warn): the cores are the most.
    const int cores = tbb::info::default_concurrency();
    const int wanted = threadCount > 0 && threadCount < cores ? threadCount : cores;
    // Only as many threads as can start now, ours, so that oneTBB starts none; with none, the calling
    // thread erodes alone. The result does not depend on the thread count.
    ArenaCrew crew(wanted - 1);
    std::optional<YieldingThreads> yielding;
    if (priority == ErosionPriority::belowTheView)
        yielding.emplace(crew.arena());
    std::optional<ErodedTerrain> eroded;
    crew.run([&] { eroded = Erode(heights, size, settings, control); });
    return eroded;
}
