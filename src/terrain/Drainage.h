#pragma once
// Rivers as a drainage network: water routed over the ground to the map's edges or the sea, the
// area it drains accumulated cell by cell, and the ground cut by stream power and laid down again
// as sediment (the model is described at the top of Drainage.cpp). Each step runs on the calling
// thread in an order fixed by the map alone, so the result is the same bit for bit anywhere.
#include "terrain/ErosionSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Drainage {
  public:
    // A map of side size with the drainage's settings (uplift, strength, area exponent, sea level).
    Drainage(uint16_t size, const ErosionSettings& settings);

    // One time step on the heights, size x size, row-major.
    void step(std::vector<float>& heights);

    // Per cell, after the last step: the cells whose water passes through it (itself included), the
    // ground cut away and the sediment laid down over all steps, in map heights.
    const std::vector<float>& accumulation() const { return accumulation_; }
    const std::vector<float>& wear() const { return wear_; }
    const std::vector<float>& deposition() const { return deposition_; }
    // 1 where the drained area makes a channel, else 0.
    std::vector<float> channels() const;

    // Cells where water leaves the map: its edge and the ground at or below the sea level.
    bool isOutlet(size_t cell) const { return outlet_[cell]; }
    // Cells of a flat or a filled depression, where the water spreads out towards the lake's outlet.
    bool inLake(size_t cell) const { return stepsIn_[cell] > 0; }
    // Calls visit(neighbour cell, share of the water) for each cell the water of cell goes to.
    template <typename Visit> void forReceivers(size_t cell, const Visit& visit) const {
        for (size_t k = 0; k < kNeighbours; ++k)
            if (share_[cell * kNeighbours + k] > 0)
                visit(neighbour(cell, k), share_[cell * kNeighbours + k]);
    }

  private:
    static constexpr size_t kNeighbours = 8;
    size_t neighbour(size_t cell, size_t k) const;
    bool onMap(size_t cell, size_t k) const;
    void flood(const std::vector<float>& heights);
    void route();
    void sortDownstream();
    void accumulate();
    void cut(std::vector<float>& heights) const;
    void settle(std::vector<float>& heights);

    uint16_t n;
    size_t cells;
    ErosionSettings settings;
    // Bit k: neighbour k lies on the map; and the index step to it.
    std::vector<uint8_t> onMap_;
    ptrdiff_t offset_[kNeighbours];
    std::vector<uint8_t> outlet_;
    // The surface with every depression filled to its spill level, and the cells in an order where
    // every cell comes after the cells its water goes to.
    std::vector<float> filled_;
    std::vector<uint32_t> order_;
    // Scratch of the flood and the sort: the cells already reached.
    std::vector<uint8_t> reached_;
    // Steps of the flood across a flat from where it came in; 0 off the flats.
    std::vector<uint32_t> stepsIn_;
    std::vector<float> share_;
    std::vector<float> accumulation_;
    std::vector<float> before_;
    std::vector<float> wear_, deposition_;
};
