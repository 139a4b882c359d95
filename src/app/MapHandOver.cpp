/*
 * Prepares a map on a worker thread and then uploads its textures band by band from the caller's
 * frames. Each start cancels the former job and launches a new one, whose worker fills the level
 * of detail, any made heights and the layer samples, and sets prepared_ last. From then on advance
 * owns those results: it joins the worker, uploads if the job asks for it, and moves the finished
 * map out. A non-zero side_ marks a job on its way.
 */
#include "app/MapHandOver.h"

#include "app/BuildFigures.h"

#include <algorithm>
#include <chrono>
#include <utility>

MapHandOver::~MapHandOver() {
    // The worker uses this object's members, so it has to end before they are destroyed.
    stopWorker();
    if (texture_) {
        texture_->release();
    }
    for (StagedFloatTexture& layer : layers_) {
        layer.release();
    }
}

void MapHandOver::start(const std::vector<float>& heights, uint16_t side, bool linear, float waterHeight,
                        MakeLayers layers) {
    // Comes first because it joins the old worker, and assigning over a joinable std::thread would
    // end the program. It also clears the flags, so those of the new job are set after it.
    cancel();
    bringsOtherHeights_ = true;
    // The copy is taken on the calling thread, so the caller may change its heights at once. The
    // worker moves it out, so this job can run only once.
    launch({[copy = heights]() mutable { return std::move(copy); }, std::move(layers), false, true, side,
            linear, waterHeight});
}

void MapHandOver::startErrors(const std::vector<float>& drawnHeights, uint16_t side, bool linear,
                              float waterHeight) {
    cancel();
    launch({[&drawnHeights] { return drawnHeights; }, {}, false, false, side, linear, waterHeight});
}

void MapHandOver::startMaking(MakeHeights make, uint16_t side, bool linear, float waterHeight) {
    cancel();
    making_ = true;
    launch({[this, make = std::move(make)] { return make(cancel_); },
            {},
            true,
            true,
            side,
            linear,
            waterHeight});
}

void MapHandOver::launch(Job job) {
    // Set before the thread starts, so the worker sees them without further locking.
    lod_ = std::make_unique<TerrainLod>();
    uploads_ = job.uploads;
    side_ = job.side;
    worker_ = std::thread([this, job = std::move(job)] {
        try {
            work(job);
        } catch (...) {
            // An exception leaving a thread's function would end the program; it is kept for
            // advance to rethrow.
            failure_ = std::current_exception();
        }
        // Also set after a failure or a cancel. The release pairs with the acquire in advance,
        // which makes everything the worker wrote visible there.
        prepared_.store(true, std::memory_order_release);
    });
}

void MapHandOver::work(const Job& job) {
    // Waiting before the clock starts keeps held time out of the milliseconds reported.
    waitWhileHeld();
    const auto began = std::chrono::steady_clock::now();
    std::vector<float> samples = job.heights();
    // A cancelled maker may return anything, so its samples must not reach the level of detail.
    if (cancel_) {
        return;
    }
    if (job.keepMade) {
        // Copied, because the same samples are moved into lod_ below.
        made_ = MadeHeights{samples, MillisecondsSince(began)};
        heightsMade_ = true;
    }
    lod_->setHeightMap(std::move(samples), job.side, job.linear);
    levelCount_ = lod_->levelCount() - 1; // level 0 has no error to make
    if (lod_->prepareErrors(job.waterHeight, cancel_, levelsDone_) && job.layers) {
        layerSamples_ = job.layers();
    }
}

void MapHandOver::hold(bool held) {
    {
        const std::lock_guard lock(holdMutex_);
        held_ = held;
    }
    holdChanged_.notify_all();
}

void MapHandOver::waitWhileHeld() {
    std::unique_lock lock(holdMutex_);
    // Cancelling ends the wait as well; otherwise stopWorker would join a held worker for ever.
    holdChanged_.wait(lock, [this] { return !held_ || cancel_; });
}

void MapHandOver::stopWorker() {
    if (worker_.joinable()) {
        {
            const std::lock_guard lock(holdMutex_);
            // Set under the mutex although it is atomic: otherwise the worker could test its
            // condition, miss the notification and then sleep on.
            cancel_ = true;
        }
        holdChanged_.notify_all();
        worker_.join();
    }
}

void MapHandOver::cancel() {
    // Must come before the resets: clearing cancel_ under a running worker would let it carry on.
    // held_ is not reset, so a hold lasts into the next job.
    stopWorker();
    cancel_ = false;
    prepared_ = false;
    heightsMade_ = false;
    levelsDone_ = 0;
    levelCount_ = 0;
    making_ = false;
    bringsOtherHeights_ = false;
    uploads_ = false;
    failure_ = nullptr;
    lod_.reset();
    made_.reset();
    texture_.reset();
    layerSamples_.clear();
    layers_.clear();
    side_ = 0;
    rowsDone_ = 0;
    uploadMilliseconds_ = 0.0;
}

float MapHandOver::progress() const {
    if (!busy()) {
        return 0.0f;
    }
    const uint32_t levels = levelCount_.load(std::memory_order_relaxed);
    float done = levels > 0 ? float(levelsDone_.load(std::memory_order_relaxed)) / float(levels) : 0.0f;
    float stages = 1.0f;
    if (uploads_) {
        // The layers' count is known once the errors are made.
        done += float(rowsDone_) / float(side_ * (1 + layerSamples_.size()));
        stages += 1.0f;
    }
    if (making_) {
        done += heightsMade_ ? 1.0f : 0.0f;
        stages += 1.0f;
    }
    // Each stage weighs the same: with the heights made, 4 of 8 levels done and no rows uploaded,
    // this is (1 + 0.5 + 0) / 3 = 0.5.
    return done / stages;
}

std::optional<HandedOverMap> MapHandOver::advance() {
    if (!busy() || !prepared_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    if (failure_) {
        // Copied because cancel clears failure_; cancelling before the throw leaves the object
        // idle and ready for another start.
        const std::exception_ptr failure = failure_;
        cancel();
        std::rethrow_exception(failure);
    }
    if (!uploads_) {
        return handOver(0);
    }
    const auto began = std::chrono::steady_clock::now();
    const bool full = uploadBand();
    uploadMilliseconds_ += MillisecondsSince(began);
    if (!full) {
        return std::nullopt;
    }
    return handOver(texture_->release());
}

bool MapHandOver::uploadBand() {
    const uint32_t textures = static_cast<uint32_t>(1 + layerSamples_.size());
    // For a side of 8192 a row takes 32768 bytes, so a frame gets 1024 rows. The minimum of 1
    // keeps a wider row from stalling the upload.
    uint32_t budget = std::max<uint32_t>(1, kBytesPerFrame / (size_t{side_} * sizeof(float)));
    while (budget > 0 && rowsDone_ < side_ * textures) {
        // rowsDone_ counts through the textures in turn: with a side of 1024, 1500 rows done means
        // texture 1, row 476.
        const uint32_t texture = rowsDone_ / side_;
        // Making a large texture's storage is itself slow on this driver: each is made in a frame of
        // its own, the heights' first.
        if ((texture_ ? 1 : 0) + layers_.size() == texture) {
            if (texture == 0) {
                texture_.emplace(side_);
            } else {
                layers_.emplace_back(side_);
            }
            // rowsDone_ has not moved, so the next call comes back to this texture, finds it made
            // and starts filling it.
            return false;
        }
        const uint32_t row = rowsDone_ % side_;
        // A band stops at its texture's last row, so one upload never spans two textures.
        const uint32_t rows = std::min(budget, side_ - row);
        const StagedFloatTexture& target = texture == 0 ? *texture_ : layers_[texture - 1];
        const float* samples = texture == 0 ? lod_->heights().data() : layerSamples_[texture - 1].data();
        target.uploadRows(static_cast<GLsizei>(row), static_cast<GLsizei>(rows),
                          samples + size_t{row} * side_);
        rowsDone_ += rows;
        budget -= rows;
    }
    return rowsDone_ == side_ * textures;
}

HandedOverMap MapHandOver::handOver(GLuint texture) {
    // Everything is moved or read out before cancel below resets it, and the layers' names are
    // released before their holders are cleared.
    HandedOverMap map{std::move(*lod_), texture, side_, uploadMilliseconds_, std::move(made_), {}};
    for (StagedFloatTexture& layer : layers_) {
        map.layers.push_back(layer.release());
    }
    cancel();
    return map;
}
