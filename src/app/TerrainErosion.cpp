/*
 * Keeps the uneroded base map, the masks and settings of the erosion on screen, and a copy to
 * return to when a run is cancelled. Every run starts from base_, so erosions don't pile up on
 * each other. Results are handed to the caller, and masks_ and shown_ describe them only once
 * showing() is called.
 */
#include "app/TerrainErosion.h"

#include "app/BuildFigures.h"

#include <utility>

std::shared_ptr<const ErosionMasks> TerrainErosion::NoMasks() {
    // Empty masks and not a null pointer, because bytes() and keepForCancel() dereference masks_
    // unchecked.
    return std::make_shared<const ErosionMasks>();
}

uint64_t TerrainErosion::bytes() const {
    uint64_t total = HeldBytes(base_);
    for (const ErosionMasks* masks : {masks_.get(), &beforeRun_.masks}) {
        for (const std::vector<float>* mask :
             {&masks->flow, &masks->deposition, &masks->channels, &masks->wear}) {
            total += HeldBytes(*mask);
        }
    }
    return total + HeldBytes(beforeRun_.heights);
}

void TerrainErosion::startFrom(const std::vector<float>& base) {
    job_.cancel();
    base_ = base;
    masks_ = NoMasks();
    shown_.reset();
    milliseconds_.reset(); // no erosion made this map
    // A first run can be cancelled back to the bare base. This is a second copy of the heights: a
    // 1024 by 1024 map takes 4 MiB in each.
    beforeRun_ = {base_, {}, std::nullopt};
}

void TerrainErosion::start(const ErosionSettings& settings, uint16_t side) {
    running_ = settings;
    job_.start(base_, side, settings, ErosionThreadsBesideTheView());
    began_ = std::chrono::steady_clock::now();
    milliseconds_.reset();
}

// Call this before takePartial(), which drops the masks to be saved.
void TerrainErosion::keepForCancel(const std::vector<float>& heights) {
    beforeRun_ = {heights, *masks_, shown_};
}

std::optional<ShownTerrain> TerrainErosion::cancelRun() {
    if (!job_.busy()) {
        return std::nullopt;
    }
    job_.cancel();
    // This empties beforeRun_, so the next run needs keepForCancel() first, or cancelling it would
    // return no heights.
    return std::exchange(beforeRun_, {});
}

void TerrainErosion::showing(ErosionMasks masks, std::optional<AppliedErosion> erosion) {
    masks_ = std::make_shared<const ErosionMasks>(std::move(masks));
    shown_ = std::move(erosion);
}

std::optional<ShownTerrain> TerrainErosion::takeResult() {
    std::optional<ErodedTerrain> eroded = job_.takeResult();
    if (!eroded) {
        return std::nullopt;
    }
    milliseconds_ = MillisecondsSince(began_);
    return ShownTerrain{std::move(eroded->heights),
                        {std::move(eroded->flow), std::move(eroded->deposition), std::move(eroded->channels),
                         std::move(eroded->wear)},
                        AppliedErosion{running_, eroded->steps}};
}

std::optional<std::vector<float>> TerrainErosion::takePartial() {
    std::optional<PartialErosion> partial = job_.takePartial();
    if (!partial) {
        return std::nullopt;
    }
    // The old masks belong to other heights than the partial ones.
    masks_ = NoMasks();
    return std::move(partial->heights);
}
