#pragma once
// Hydraulic and thermal erosion of a height map on a grid of cells (the model is described at the
// top of Erosion.cpp), and the drainage's rivers after them (Drainage.h). Every cell of a pass is
// computed from the previous pass's fields alone, and the drainage runs in an order of the map's
// own, so the result is the same bit for bit on any number of threads.
#include "terrain/Drainage.h"
#include "terrain/ErosionSettings.h"
#include "terrain/FieldBlock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The height map after erosion and the masks erosion leaves, all size x size, row-major.
struct ErodedTerrain {
    std::vector<float> heights;
    // Water that left each cell over the run, in map heights; with the drainage, the cells whose
    // water passes through each cell.
    std::vector<float> flow;
    // Final minus initial height, positive where sediment settled; with the drainage, the sediment
    // it laid down.
    std::vector<float> deposition;
    int steps = 0; // the time steps that made it
    // With the drainage only (empty otherwise): 1 on its channels, and the ground it cut away.
    std::vector<float> channels;
    std::vector<float> wear;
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
    // The fields' pointers lead into the object's own block.
    Erosion(const Erosion&) = delete;
    Erosion& operator=(const Erosion&) = delete;

    // One time step of the parts the settings switch on, on the threads of the calling arena.
    void step();
    // Settles the sediment still in suspension and hands out the map and the masks.
    ErodedTerrain finish();
    // The map as finish would hand it out now, without ending the run.
    std::vector<float> heightsNow() const;
    int stepsTaken() const { return taken; }

    const ErosionBalance& balance() const { return totals; }
    // Sums over every cell, in double, in an order that does not depend on the thread count; the
    // terrain's volume counts the sediment in suspension, which settles at the end.
    double terrainVolume() const;
    double waterVolume() const;

  private:
    struct FluxRow;
    void hydraulicStep();
    void hydraulicBand(int first, int end);
    void fluxRow(int r, const FluxRow& out) const;
    void flowRow(int r, const FluxRow& above, const FluxRow& here, const FluxRow& below, float* vapours);
    void thermalSlide();
    void drainageStep();
    void slideRow(int r);
    void receiveRow(int r);
    template <typename Has, typename Visit> void forNeighbours(size_t i, Has has, const Visit& visit) const;
    double sum(const float* field) const;

    static constexpr size_t kFieldCount = 17;
    uint16_t n;
    size_t cells;
    ErosionSettings settings;
    float cellSize;
    // The steepest stable drop of thermal erosion over one cell's length.
    float stableDrop;
    std::vector<float> initial;
    FieldBlock fields;
    // Current fields and the ones the next pass writes into, all in the block; a pass swaps them.
    float *terrain, *water, *sediment, *nextTerrain, *nextWater, *nextSediment;
    float *fluxLeft, *fluxRight, *fluxUp, *fluxDown;
    float *nextFluxLeft, *nextFluxRight, *nextFluxUp, *nextFluxDown;
    float* flowMask;
    float *slideOut, *slideWeight;
    // Per-row sums of one pass, added up in row order afterwards.
    std::vector<double> rowEvaporated, rowWaterOut, rowSedimentOut;
    ErosionBalance totals;
    int taken = 0;
    std::optional<Drainage> drainage;
    std::vector<float> drained;
};

// Whether a run's threads give way to the rest of the program (a view drawing beside it).
enum class ErosionPriority { normal, belowTheView };

// How the owner of a run steers it from another thread, and what it sees of it. The flags are
// read between time steps.
struct ErosionRunControl {
    std::atomic<bool> cancel{false}; // stop and give nothing
    std::atomic<bool> stop{false};   // stop and give the map of the steps done
    std::atomic<int> stepsDone{0};
    // Called on the run's thread after every time step, when set.
    std::function<void(const Erosion&)> afterStep;
};

// Runs every time step of settings on threadCount worker threads (0: all cores), steered by
// control when given.
std::optional<ErodedTerrain> ErodeHeightMap(const std::vector<float>& heights, uint16_t size,
                                            const ErosionSettings& settings, int threadCount = 0,
                                            ErosionRunControl* control = nullptr,
                                            ErosionPriority priority = ErosionPriority::normal);
