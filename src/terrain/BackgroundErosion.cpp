/*
 * Runs one erosion on a worker and hands its maps to the owner, who polls. start resets the shared
 * state before the worker exists; the worker then calls offer through the afterStep hook and sets
 * finished_ last. Partial maps cross under partialMutex_, while the result and the failure rely on
 * finished_ or a join.
 */
#include "terrain/BackgroundErosion.h"

#include <algorithm>
#include <system_error>
#include <utility>

BackgroundErosion::~BackgroundErosion() {
    cancel();
}

void BackgroundErosion::start(std::vector<float> heights, uint16_t size, const ErosionSettings& settings,
                              int threadCount) {
    // Must come first: a worker still running uses control_, run_ and result_, and assigning to a
    // joinable std::thread ends the process.
    cancel();
    control_.cancel = false;
    control_.stop = false;
    control_.stepsDone = 0;
    control_.afterStep = [this](const Erosion& erosion) { offer(erosion); };
    finished_ = false;
    steps_ = settings.steps;
    lastOffer_ = std::chrono::steady_clock::now();
    failure_ = nullptr;
    pending_ = true;
    run_ = Run{std::move(heights), size, settings, threadCount};
    try {
        worker_ = std::thread([this] { erode(); });
    } catch (const std::system_error&) {
        // No thread to spare (out of memory for its stack, or the limit of processes reached): the
        // run is done here, holding the view up meanwhile, rather than not at all.
        erode();
    }
}

void BackgroundErosion::erode() {
    try {
        result_ = ErodeHeightMap(run_.heights, run_.size, run_.settings, run_.threadCount, &control_,
                                 ErosionPriority::belowTheView);
    } catch (...) {
        failure_ = std::current_exception();
    }
    run_.heights = {};
    // The release store pairs with the acquire load in takeResult, so whoever sees true also sees
    // result_ and failure_ as written above.
    finished_.store(true, std::memory_order_release);
}

// Only the run's own thread calls this, so lastOffer_ needs no lock.
void BackgroundErosion::offer(const Erosion& erosion) {
    const auto now = std::chrono::steady_clock::now();
    // start sets lastOffer_, so the first map waits too: at 200 ms, a step ending at 150 ms offers
    // nothing and one at 260 ms does.
    if (now - lastOffer_ < partialInterval_)
        return;
    lastOffer_ = now;
    // Built before the lock is taken, so a polling owner waits only for the move.
    PartialErosion partial{erosion.heightsNow(), erosion.stepsTaken()};
    const std::lock_guard<std::mutex> lock(partialMutex_);
    partial_ = std::move(partial);
}

void BackgroundErosion::cancel() {
    if (!pending_)
        return;
    control_.cancel = true;
    if (worker_.joinable())
        worker_.join();
    pending_ = false;
    result_.reset();
    failure_ = nullptr;
    const std::lock_guard<std::mutex> lock(partialMutex_);
    partial_.reset();
}

void BackgroundErosion::stop() {
    // start clears this flag, so a stop while idle does not reach the next run.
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
    if (!pending_ || !finished_.load(std::memory_order_acquire))
        return std::nullopt;
    if (worker_.joinable())
        worker_.join();
    pending_ = false;
    {
        // An untaken partial map is older than the result and must not turn up after it.
        const std::lock_guard<std::mutex> lock(partialMutex_);
        partial_.reset();
    }
    if (failure_) {
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
    return std::exchange(result_, std::nullopt);
}

int ErosionThreadsBesideTheView() {
    // hardware_concurrency may return 0 when the count is unknown, which gives 1 here; 8 cores
    // give 7.
    return std::max(1, int(std::thread::hardware_concurrency()) - 1);
}
