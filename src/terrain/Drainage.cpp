// The drainage model.
//
// Depressions. Each step begins with a priority flood (Barnes, Lehman and Mulla 2014): from the
// outlets (the map's edge and the cells at or below the sea level) the flood takes the lowest cell
// of its front next, so a depression fills to the level where it spills. The filled surface routes
// the water out of every lake: a cell of a filled depression or a flat sends its water in equal
// shares to its neighbours one step nearer to where the flood came in, counted in steps of the
// flood across the flat, so that a lake drains alike under every turn and mirror of the grid.
// The front is a radix heap (RisingQueue). A cell that rises above every neighbour still to be
// reached skips it (the region growing of Zhou, Sun and Fu 2016): nothing it reaches can lie lower
// than itself, so the fill and the steps across each flat are the ones the front would give.
// The passes below go through the cells in an order where a cell's receivers come first, taken
// along the water's paths from the cells in map order.
//
// Flow directions. Multiple flow directions after Quinn et al. (1991): a cell sends its water to
// each of its eight neighbours that is lower on the filled surface, in proportion to the slope
// towards it times the width of the contour it crosses (1/2 a cell towards a side, 0.354 towards a
// corner), so that a plane sheds its water alike in every direction. Rivers too: water sent to the
// single steepest neighbour (D8), or split between the two cells of the steepest facet
// (D-infinity), cuts channels one or two cells wide along the grid's lines, which the thermal
// slide then lays bare as creases at 0 and 45 degrees; spread over the lower neighbours, a river
// is a few cells wide and runs at any angle, and the water still gathers along the valleys.
// The accumulation of a cell is the number of cells whose water passes through it, itself
// included, summed from the ridges down.
//
// Stream power. The ground is cut at the rate K A^m S (A the accumulation, S the slope towards
// the receivers, weighted by the shares, m the area exponent, K from the strength), against an
// uplift U of the ground: the implicit method of Braun and Willett (2013). Taken from the outlets
// up, every receiver's new height is known before its donors', and the new height of a cell,
//     h' = (h + U + sum_r F_r h'_r) / (1 + sum_r F_r),   F_r = K A^m w_r / L_r,
// solves the step's equation exactly: one pass, stable at any step length and strength, and a cell
// never cuts below its receivers. Lakes are not cut.
//
// Deposition. The ground cut away travels down with the water, summed from the ridges down. A
// depression keeps what reaches it up to its spill level; elsewhere a cell keeps the share
// G / A of the sediment that passes (after Yuan et al. 2019: deposition falls with the water's
// discharge), at most as much as was cut there in the step. What reaches an outlet leaves the map.
#include "terrain/Drainage.h"

#include "terrain/RisingQueue.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>

namespace {
constexpr float kStreamPower = 0.01f;
constexpr float kSettling = 0.5f;
// A channel drains at least this share of the map.
constexpr float kChannelShare = 1.0f / 2000.0f;
constexpr int kRowStep[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kColumnStep[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr float kPerDistance[8] = {0.70710678f, 1, 0.70710678f, 1, 1, 0.70710678f, 1, 0.70710678f};
// Contour width over distance.
constexpr float kSide = 0.5f, kCorner = 0.354f * 0.70710678f;
constexpr float kWidthPerDistance[8] = {kCorner, kSide, kCorner, kSide, kSide, kCorner, kSide, kCorner};
} // namespace

Drainage::Drainage(uint16_t size, const ErosionSettings& chosen)
    : n(size), cells(size_t(size) * size), settings(chosen), outlet_(cells), filled_(cells), stepsIn_(cells),
      share_(cells * kNeighbours), accumulation_(cells), before_(cells), wear_(cells), deposition_(cells) {
    order_.reserve(cells);
    onMap_.resize(cells);
    for (size_t k = 0; k < kNeighbours; ++k)
        offset_[k] = ptrdiff_t(kRowStep[k]) * n + kColumnStep[k];
    for (size_t i = 0; i < cells; ++i) {
        const int r = int(i / n), c = int(i % n);
        for (size_t k = 0; k < kNeighbours; ++k) {
            const int rr = r + kRowStep[k], cc = c + kColumnStep[k];
            onMap_[i] |= uint8_t((rr >= 0 && rr < n && cc >= 0 && cc < n) << k);
        }
    }
}

bool Drainage::onMap(size_t cell, size_t k) const {
    return (onMap_[cell] >> k) & 1;
}

size_t Drainage::neighbour(size_t cell, size_t k) const {
    return size_t(ptrdiff_t(cell) + offset_[k]);
}

void Drainage::step(std::vector<float>& heights) {
    for (size_t i = 0; i < cells; ++i) {
        const int r = int(i / n), c = int(i % n);
        outlet_[i] = r == 0 || c == 0 || r == n - 1 || c == n - 1 || heights[i] <= settings.waterLevel;
        if (!outlet_[i])
            heights[i] += settings.uplift;
    }
    before_ = heights;
    flood(heights);
    route();
    sortDownstream();
    accumulate();
    cut(heights);
    settle(heights);
}

void Drainage::flood(const std::vector<float>& heights) {
    // The front, lowest first; among equal heights the lower index, so the order is the map's alone.
    RisingQueue front;
    // Cells below the level that reached them: they fill up to it and are taken before the front.
    std::queue<uint32_t> filling;
    // Cells above the level that reached them with no neighbour left as low as they are: no lower
    // way can reach those neighbours through them, so they skip the front.
    std::queue<uint32_t> climbing;
    reached_.assign(cells, 0);
    for (size_t i = 0; i < cells; ++i)
        if (outlet_[i]) {
            reached_[i] = 1, filled_[i] = heights[i], stepsIn_[i] = 0;
            front.push(heights[i], uint32_t(i));
        }
    const auto abovePendingNeighbours = [&](size_t cell) {
        for (size_t k = 0; k < kNeighbours; ++k)
            if (onMap(cell, k) && !reached_[neighbour(cell, k)] &&
                heights[neighbour(cell, k)] <= heights[cell])
                return false;
        return true;
    };
    while (!front.empty() || !filling.empty() || !climbing.empty()) {
        uint32_t cell;
        if (!climbing.empty()) {
            cell = climbing.front(), climbing.pop();
        } else if (!filling.empty()) {
            cell = filling.front(), filling.pop();
        } else {
            cell = front.pop();
        }
        for (size_t k = 0; k < kNeighbours; ++k) {
            if (!onMap(cell, k))
                continue;
            const size_t next = neighbour(cell, k);
            if (reached_[next])
                continue;
            reached_[next] = 1;
            if (heights[next] <= filled_[cell]) {
                filled_[next] = filled_[cell];
                stepsIn_[next] = stepsIn_[cell] + 1;
                filling.push(uint32_t(next));
            } else {
                filled_[next] = heights[next];
                stepsIn_[next] = 0;
                if (abovePendingNeighbours(next))
                    climbing.push(uint32_t(next));
                else
                    front.push(heights[next], uint32_t(next));
            }
        }
    }
}

// Depth first from each cell in map order down its receivers, placing a cell once all its
// receivers are placed: consecutive cells lie along the water's paths, close in memory, where the
// order the flood took them jumps between all the cells of a height.
void Drainage::sortDownstream() {
    order_.clear();
    reached_.assign(cells, 0);
    std::vector<std::pair<uint32_t, uint32_t>> path; // a cell and the next receiver to look at
    for (size_t root = 0; root < cells; ++root) {
        if (reached_[root])
            continue;
        reached_[root] = 1;
        path.emplace_back(uint32_t(root), 0);
        while (!path.empty()) {
            auto& [cell, k] = path.back();
            while (k < kNeighbours &&
                   (share_[size_t(cell) * kNeighbours + k] <= 0 || reached_[neighbour(cell, k)]))
                ++k;
            if (k == kNeighbours) {
                order_.push_back(cell);
                path.pop_back();
                continue;
            }
            const size_t next = neighbour(cell, k);
            reached_[next] = 1;
            path.emplace_back(uint32_t(next), 0);
        }
    }
}

void Drainage::route() {
    std::fill(share_.begin(), share_.end(), 0.0f);
    for (size_t i = 0; i < cells; ++i) {
        if (outlet_[i])
            continue;
        float* shares = &share_[i * kNeighbours];
        float total = 0;
        for (size_t k = 0; k < kNeighbours; ++k) {
            if (!onMap(i, k))
                continue;
            const float drop = filled_[i] - filled_[neighbour(i, k)];
            if (drop > 0)
                total += shares[k] = drop * kWidthPerDistance[k];
        }
        if (total > 0) {
            for (size_t k = 0; k < kNeighbours; ++k)
                shares[k] /= total;
            continue;
        }
        // A flat or a filled depression: on towards where the flood came in.
        int nearer = 0;
        for (size_t k = 0; k < kNeighbours; ++k) {
            const size_t j = onMap(i, k) ? neighbour(i, k) : i;
            if (j != i && filled_[j] == filled_[i] && stepsIn_[j] + 1 == stepsIn_[i]) {
                shares[k] = 1;
                ++nearer;
            }
        }
        for (size_t k = 0; k < kNeighbours; ++k)
            shares[k] /= float(nearer);
    }
}

void Drainage::accumulate() {
    std::fill(accumulation_.begin(), accumulation_.end(), 1.0f);
    for (auto at = order_.rbegin(); at != order_.rend(); ++at)
        forReceivers(*at, [&](size_t to, float share) { accumulation_[to] += share * accumulation_[*at]; });
}

void Drainage::cut(std::vector<float>& heights) const {
    const float erodibility = kStreamPower * settings.strength;
    for (uint32_t i : order_) {
        if (outlet_[i] || filled_[i] > heights[i])
            continue;
        const float power = erodibility * std::pow(accumulation_[i], settings.areaExponent);
        float sum = 0, pull = 0;
        for (size_t k = 0; k < kNeighbours; ++k) {
            const float share = share_[size_t(i) * kNeighbours + k];
            if (share <= 0)
                continue;
            const size_t to = neighbour(i, k);
            const float f = power * share * kPerDistance[k];
            // A receiver in a lake offers the lake's level.
            sum += f, pull += f * std::max(heights[to], filled_[to]);
        }
        heights[i] = std::min(heights[i], (heights[i] + pull) / (1 + sum));
    }
}

void Drainage::settle(std::vector<float>& heights) {
    std::vector<float> load(cells, 0.0f);
    for (auto at = order_.rbegin(); at != order_.rend(); ++at) {
        const uint32_t i = *at;
        const float cutHere = before_[i] - heights[i];
        wear_[i] += cutHere;
        load[i] += cutHere;
        if (outlet_[i])
            continue;
        const bool lake = filled_[i] > before_[i];
        const float room = lake ? filled_[i] - heights[i] : cutHere;
        const float kept =
            std::min(room, lake ? load[i] : load[i] * std::min(1.0f, kSettling / accumulation_[i]));
        heights[i] += kept;
        deposition_[i] += kept;
        load[i] -= kept;
        forReceivers(i, [&](size_t to, float share) { load[to] += share * load[i]; });
    }
}

std::vector<float> Drainage::channels() const {
    std::vector<float> mask(cells);
    const float least = std::max(2.0f, kChannelShare * float(cells));
    for (size_t i = 0; i < cells; ++i)
        mask[i] = accumulation_[i] >= least ? 1.0f : 0.0f;
    return mask;
}
