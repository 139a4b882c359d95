#include "app/MapHandOver.h"

#include "app/BuildFigures.h"

#include <algorithm>
#include <chrono>
#include <utility>

MapHandOver::~MapHandOver() {
    stopWorker();
    if (texture_) {
        texture_->release();
    }
}

void MapHandOver::start(const std::vector<float>& heights, uint16_t side, bool linear, float waterHeight) {
    cancel();
    launch([copy = heights]() mutable { return std::move(copy); }, false, side, linear, waterHeight);
}

void MapHandOver::startMaking(MakeHeights make, uint16_t side, bool linear, float waterHeight) {
    cancel();
    making_ = true;
    launch([this, make = std::move(make)] { return make(cancel_); }, true, side, linear, waterHeight);
}

void MapHandOver::launch(Heights heights, bool keepMade, uint16_t side, bool linear, float waterHeight) {
    lod_ = std::make_unique<TerrainLod>();
    texture_.emplace(side);
    side_ = side;
    worker_ = std::thread([this, heights = std::move(heights), keepMade, side, linear, waterHeight] {
        try {
            work(heights, keepMade, side, linear, waterHeight);
        } catch (...) {
            failure_ = std::current_exception();
        }
        prepared_.store(true, std::memory_order_release);
    });
}

void MapHandOver::work(const Heights& heights, bool keepMade, uint16_t side, bool linear, float waterHeight) {
    waitWhileHeld();
    const auto began = std::chrono::steady_clock::now();
    std::vector<float> samples = heights();
    if (cancel_) {
        return;
    }
    if (keepMade) {
        made_ = MadeHeights{samples, MillisecondsSince(began)};
        heightsMade_ = true;
    }
    lod_->setHeightMap(std::move(samples), side, linear);
    levelCount_ = lod_->levelCount() - 1; // level 0 has no error to make
    lod_->prepareErrors(waterHeight, cancel_, levelsDone_);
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
    holdChanged_.wait(lock, [this] { return !held_ || cancel_; });
}

void MapHandOver::stopWorker() {
    if (worker_.joinable()) {
        {
            const std::lock_guard lock(holdMutex_);
            cancel_ = true;
        }
        holdChanged_.notify_all();
        worker_.join();
    }
}

void MapHandOver::cancel() {
    stopWorker();
    cancel_ = false;
    prepared_ = false;
    heightsMade_ = false;
    levelsDone_ = 0;
    levelCount_ = 0;
    making_ = false;
    failure_ = nullptr;
    lod_.reset();
    made_.reset();
    texture_.reset();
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
    done += float(rowsDone_) / float(side_);
    if (!making_) {
        return done / 2.0f;
    }
    return (done + (heightsMade_ ? 1.0f : 0.0f)) / 3.0f;
}

std::optional<HandedOverMap> MapHandOver::advance() {
    if (!busy() || !prepared_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    if (failure_) {
        const std::exception_ptr failure = failure_;
        cancel();
        std::rethrow_exception(failure);
    }
    const auto began = std::chrono::steady_clock::now();
    const uint32_t rowsPerFrame = std::max<uint32_t>(1, kBytesPerFrame / (size_t{side_} * sizeof(float)));
    const uint32_t rows = std::min(rowsPerFrame, side_ - rowsDone_);
    texture_->uploadRows(static_cast<GLsizei>(rowsDone_), static_cast<GLsizei>(rows),
                         lod_->heights().data() + size_t{rowsDone_} * side_);
    rowsDone_ += rows;
    uploadMilliseconds_ += MillisecondsSince(began);
    if (rowsDone_ < side_) {
        return std::nullopt;
    }
    HandedOverMap map{std::move(*lod_), texture_->release(), side_, uploadMilliseconds_, std::move(made_)};
    cancel();
    return map;
}
