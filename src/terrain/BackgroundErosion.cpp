#include "terrain/BackgroundErosion.h"

#include <algorithm>
#include <utility>

BackgroundErosion::~BackgroundErosion() {
    cancel();
}

void BackgroundErosion::start(std::vector<float> heights, uint16_t size, const ErosionSettings& settings,
                              int threadCount) {
    cancel();
    control_.cancel = false;
    control_.stop = false;
    control_.stepsDone = 0;
    control_.afterStep = [this](const Erosion& erosion) { offer(erosion); };
    finished_ = false;
    steps_ = settings.steps;
    lastOffer_ = std::chrono::steady_clock::now();
    failure_ = nullptr;
    worker_ = std::thread([this, heights = std::move(heights), size, settings, threadCount] {
        try {
            result_ = ErodeHeightMap(heights, size, settings, threadCount, &control_,
                                     ErosionPriority::belowTheView);
        } catch (...) {
            failure_ = std::current_exception();
        }
        finished_.store(true, std::memory_order_release);
    });
}

// Only the run's own thread calls this, so lastOffer_ needs no lock.
void BackgroundErosion::offer(const Erosion& erosion) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastOffer_ < partialInterval_)
        return;
    lastOffer_ = now;
    PartialErosion partial{erosion.heightsNow(), erosion.stepsTaken()};
    const std::lock_guard<std::mutex> lock(partialMutex_);
    partial_ = std::move(partial);
}

void BackgroundErosion::cancel() {
    if (!worker_.joinable())
        return;
    control_.cancel = true;
    worker_.join();
    result_.reset();
    const std::lock_guard<std::mutex> lock(partialMutex_);
    partial_.reset();
}

void BackgroundErosion::stop() {
    control_.stop = true;
}

float BackgroundErosion::progress() const {
    return steps_ > 0 ? float(control_.stepsDone.load(std::memory_order_relaxed)) / float(steps_) : 0.0f;
}

std::optional<PartialErosion> BackgroundErosion::takePartial() {
    const std::lock_guard<std::mutex> lock(partialMutex_);
    return std::exchange(partial_, std::nullopt);
}

std::optional<ErodedTerrain> BackgroundErosion::takeResult() {
    if (!worker_.joinable() || !finished_.load(std::memory_order_acquire))
        return std::nullopt;
    worker_.join();
    {
        const std::lock_guard<std::mutex> lock(partialMutex_);
        partial_.reset();
    }
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    return std::exchange(result_, std::nullopt);
}

int ErosionThreadsBesideTheView() {
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}
