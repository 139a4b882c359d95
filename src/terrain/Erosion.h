#pragma once
// Hydraulic and thermal erosion of a height map on a grid of cells (the model is described at the
// top of Erosion.cpp). Every cell of a pass is computed from the previous pass's fields alone, so
// the result is the same bit for bit on any number of threads.
#include "terrain/ErosionSettings.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

// The height map after erosion and the two masks erosion leaves, all size x size, row-major.
struct ErodedTerrain {
    std::vector<float> heights;
    std::vector<float> flow;       // water that left each cell over the run, in map heights
    std::vector<float> deposition; // final minus initial height: positive where sediment settled
};

// Water and sediment bookkeeping of a run, in map heights summed over cells (double).
struct ErosionBalance {
    double rain = 0;
    double evaporated = 0;
    double waterOutflow = 0;
    double sedimentOutflow = 0;
};

class Erosion {
  public:
    // The map of side size (at least 1) with the settings; a copy of the heights is kept.
    Erosion(const std::vector<float>& heights, uint16_t size, const ErosionSettings& chosen);

    // One time step of the parts the settings switch on, on the threads of the calling arena.
    void step();
    // Settles the sediment still in suspension and hands out the map and the masks.
    ErodedTerrain finish();

    const ErosionBalance& balance() const { return totals; }
    // Sums over every cell, in double, in an order that does not depend on the thread count; the
    // terrain's volume counts the sediment in suspension, which settles at the end.
    double terrainVolume() const;
    double waterVolume() const;
    double sedimentVolume() const;

  private:
    void rainAndFlux();
    void flowAndErode();
    void thermalSlide();
    double sum(const std::vector<float>& field) const;

    uint16_t n;
    ErosionSettings settings;
    float cellSize;
    std::vector<float> initial;
    // Current fields and the buffers the next pass writes into.
    std::vector<float> terrain, water, sediment, nextTerrain, nextWater, nextSediment;
    std::vector<float> fluxLeft, fluxRight, fluxUp, fluxDown, sedimentShare;
    std::vector<float> flowMask;
    std::vector<float> slideOut, slideExcess;
    // Per-row sums of one pass, added up in row order afterwards.
    std::vector<double> rowEvaporated, rowWaterOut, rowSedimentOut;
    ErosionBalance totals;
};

// Runs every time step of settings on threadCount worker threads (0: all cores). With cancel set
// (checked between steps) the run stops and gives nothing; progress receives the steps done.
std::optional<ErodedTerrain> ErodeHeightMap(const std::vector<float>& heights, uint16_t size,
                                            const ErosionSettings& settings, int threadCount = 0,
                                            const std::atomic<bool>* cancel = nullptr,
                                            std::atomic<int>* progress = nullptr);
