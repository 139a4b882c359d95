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
    lod_ = std::make_unique<TerrainLod>();
    lod_->setHeightMap(heights, side, linear);
    levelCount_ = lod_->levelCount() - 1; // level 0 has no error to make
    texture_.emplace(side);
    side_ = side;
    worker_ = std::thread([this, waterHeight] {
        try {
            lod_->prepareErrors(waterHeight, cancel_, levelsDone_);
        } catch (...) {
            failure_ = std::current_exception();
        }
        prepared_.store(true, std::memory_order_release);
    });
}

void MapHandOver::stopWorker() {
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
}

void MapHandOver::cancel() {
    stopWorker();
    cancel_ = false;
    prepared_ = false;
    levelsDone_ = 0;
    failure_ = nullptr;
    lod_.reset();
    texture_.reset();
    side_ = 0;
    rowsDone_ = 0;
    uploadMilliseconds_ = 0.0;
}

float MapHandOver::progress() const {
    if (!busy()) {
        return 0.0f;
    }
    const float errors =
        levelCount_ > 0 ? float(levelsDone_.load(std::memory_order_relaxed)) / float(levelCount_) : 1.0f;
    return 0.5f * errors + 0.5f * float(rowsDone_) / float(side_);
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
    HandedOverMap map{std::move(*lod_), texture_->release(), side_, uploadMilliseconds_};
    cancel();
    return map;
}
