#include "terrain/WorldSubdivision.h"

#include "terrain/PositionKeyedNoise.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// One level's samples over a region, row-major.
struct LevelBlock {
    SampleRegion region;
    std::vector<float> samples;
    float& at(uint32_t r, uint32_t c) {
        return samples[size_t(r - region.rows.begin) * region.columns.length() + (c - region.columns.begin)];
    }
};

// The span of the coarser level (side `side`) that builds the finer span: the diagonal and edge
// samples at its ends read one coarse sample beyond.
SampleSpan CoarserSpan(const SampleSpan& finer, uint32_t side) {
    const uint32_t begin = finer.begin == 0 ? 0 : (finer.begin - 1) / 2;
    return {begin, std::min(side, (finer.end + 1) / 2 + 1)};
}

// The noise of one level: (g * f) / 2^(e * h) in float, e = 2L - 1 for diagonal samples and 2L for edge
// samples, L the total step count or, per level, the level being built.
class LevelNoise {
  public:
    LevelNoise(const WorldNoise& noise, uint32_t level)
        : seed_(noise.seed), level_(level), f_(noise.roughness.f),
          exponent_(noise.roughness.noisePerLevel ? int(level) : int(noise.steps)) {
        diagonalPower_ = powf(2.0f, static_cast<float>(2 * exponent_ - 1) * noise.roughness.h);
        edgePower_ = powf(2.0f, static_cast<float>(2 * exponent_) * noise.roughness.h);
    }
    float diagonal(uint32_t r, uint32_t c) const { return of(r, c, diagonalPower_); }
    float edge(uint32_t r, uint32_t c) const { return of(r, c, edgePower_); }

  private:
    float of(uint32_t r, uint32_t c, float power) const {
        return (PositionKeyedDeviate(seed_, level_, r, c) * f_) / power;
    }
    uint64_t seed_;
    uint32_t level_;
    float f_;
    int exponent_;
    float diagonalPower_ = 1, edgePower_ = 1;
};

// The finer level over the coarse block's doubled region; samples whose neighbours lie outside the
// block (not outside the world) are left unset, and the caller keeps only those it asked for.
LevelBlock Refine(LevelBlock& coarse, uint32_t fineSide, const LevelNoise& noise) {
    const SampleRegion& from = coarse.region;
    LevelBlock fine{
        {{2 * from.rows.begin, 2 * from.rows.end - 1}, {2 * from.columns.begin, 2 * from.columns.end - 1}},
        {}};
    const SampleSpan rows = fine.region.rows, columns = fine.region.columns;
    fine.samples.assign(size_t(rows.length()) * columns.length(), 0.0f);
    for (uint32_t r = rows.begin; r < rows.end; r += 2)
        for (uint32_t c = columns.begin; c < columns.end; c += 2)
            fine.at(r, c) = coarse.at(r / 2, c / 2);
    const auto set = [&](uint32_t r, uint32_t c, double sum, int count, float deviate) {
        fine.at(r, c) = static_cast<float>(sum / count + static_cast<double>(deviate));
    };
    // Diagonal samples sit strictly inside the block (its ends are even), so all four neighbours are there.
    for (uint32_t r = rows.begin + 1; r < rows.end; r += 2)
        for (uint32_t c = columns.begin + 1; c < columns.end; c += 2)
            set(r, c,
                (((double)fine.at(r - 1, c - 1) + fine.at(r + 1, c - 1)) + fine.at(r - 1, c + 1)) +
                    fine.at(r + 1, c + 1),
                4, noise.diagonal(r, c));
    // Edge samples: up, down, left, right, each when it is in the world; one whose neighbour is in the
    // world but outside the block cannot be made here.
    const auto edge = [&](uint32_t r, uint32_t c) {
        const bool up = r > 0, down = r + 1 < fineSide, left = c > 0, right = c + 1 < fineSide;
        if ((up && r == rows.begin) || (down && r + 1 == rows.end) || (left && c == columns.begin) ||
            (right && c + 1 == columns.end))
            return;
        double sum = 0;
        int count = 0;
        const auto add = [&](bool has, uint32_t nr, uint32_t nc) {
            if (has) {
                sum += fine.at(nr, nc);
                count++;
            }
        };
        add(up, r - 1, c);
        add(down, r + 1, c);
        add(left, r, c - 1);
        add(right, r, c + 1);
        set(r, c, sum, count, noise.edge(r, c));
    };
    for (uint32_t r = rows.begin; r < rows.end; r += 2)
        for (uint32_t c = columns.begin + 1; c < columns.end; c += 2)
            edge(r, c);
    for (uint32_t r = rows.begin + 1; r < rows.end; r += 2)
        for (uint32_t c = columns.begin; c < columns.end; c += 2)
            edge(r, c);
    return fine;
}

LevelBlock Crop(LevelBlock& block, const SampleRegion& region) {
    LevelBlock part{region, std::vector<float>(size_t(region.rows.length()) * region.columns.length())};
    for (uint32_t r = region.rows.begin; r < region.rows.end; r++)
        for (uint32_t c = region.columns.begin; c < region.columns.end; c++)
            part.at(r, c) = block.at(r, c);
    return part;
}

// The design picture over region of level 0, its extra last row and column copied from the ones before.
LevelBlock DesignBlock(const WorldDesign& design, const SampleRegion& region) {
    LevelBlock block{region, std::vector<float>(size_t(region.rows.length()) * region.columns.length())};
    const uint32_t last = design.size - 1;
    for (uint32_t r = region.rows.begin; r < region.rows.end; r++)
        for (uint32_t c = region.columns.begin; c < region.columns.end; c++)
            block.at(r, c) = design.samples[size_t(std::min(r, last)) * design.size + std::min(c, last)];
    return block;
}

void CheckRegion(const WorldDesign& design, const WorldNoise& noise, const SampleRegion& region) {
    if (design.size == 0 || design.samples.size() != size_t(design.size) * design.size)
        throw std::invalid_argument("world design holds " + std::to_string(design.samples.size()) +
                                    " samples, not " + std::to_string(design.size) + " squared");
    if (noise.steps > 23 || (uint64_t{design.size} << noise.steps) > kMaxKeyedPosition)
        throw std::invalid_argument("a world of " + std::to_string(design.size) + " samples subdivided " +
                                    std::to_string(noise.steps) + " times is too large");
    const uint32_t side = WorldSide(design.size, noise.steps);
    for (const SampleSpan& span : {region.rows, region.columns})
        if (span.begin >= span.end || span.end > side)
            throw std::invalid_argument("samples " + std::to_string(span.begin) + " to " +
                                        std::to_string(span.end) + " are not a part of a world of side " +
                                        std::to_string(side));
}

} // namespace

uint32_t WorldSide(uint32_t designSize, uint8_t steps) {
    return (designSize << steps) + 1;
}

std::vector<float> BuildWorldRegion(const WorldDesign& design, const WorldNoise& noise,
                                    const SampleRegion& region) {
    CheckRegion(design, noise, region);
    // The region each level must provide, finest first.
    std::vector<SampleRegion> needed(noise.steps + 1);
    needed[noise.steps] = region;
    for (int level = noise.steps - 1; level >= 0; level--) {
        const uint32_t side = WorldSide(design.size, static_cast<uint8_t>(level));
        needed[level] = {CoarserSpan(needed[level + 1].rows, side),
                         CoarserSpan(needed[level + 1].columns, side)};
    }
    LevelBlock block = DesignBlock(design, needed[0]);
    for (uint32_t level = 1; level <= noise.steps; level++) {
        LevelBlock fine =
            Refine(block, WorldSide(design.size, static_cast<uint8_t>(level)), LevelNoise(noise, level));
        block = Crop(fine, needed[level]);
    }
    return std::move(block.samples);
}
