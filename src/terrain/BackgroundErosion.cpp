#include "terrain/BackgroundErosion.h"

#include <algorithm>
#include <utility>

BackgroundErosion::~BackgroundErosion() {
    cancel();
}

void BackgroundErosion::start(std::vector<float> heights, uint16_t size, const ErosionSettings& settings,
                              int threadCount) {
    cancel();
    cancel_ = false;
    finished_ = false;
    stepsDone_ = 0;
    steps_ = settings.steps;
    worker_ = std::thread([this, heights = std::move(heights), size, settings, threadCount] {
        result_ = ErodeHeightMap(heights, size, settings, threadCount, &cancel_, &stepsDone_,
                                 ErosionPriority::belowTheView);
        finished_.store(true, std::memory_order_release);
    });
}

void BackgroundErosion::cancel() {
    if (!worker_.joinable())
        return;
    cancel_ = true;
    worker_.join();
    result_.reset();
}

float BackgroundErosion::progress() const {
    return steps_ > 0 ? float(stepsDone_.load(std::memory_order_relaxed)) / float(steps_) : 0.0f;
}

std::optional<ErodedTerrain> BackgroundErosion::takeResult() {
    if (!worker_.joinable() || !finished_.load(std::memory_order_acquire))
        return std::nullopt;
    worker_.join();
    return std::exchange(result_, std::nullopt);
}

int ErosionThreadsBesideTheView() {
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}
