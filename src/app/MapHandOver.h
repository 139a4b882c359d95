#pragma once
// A map too large to make ready between two frames goes to the screen in stages while the map
// before stays drawn: a worker thread builds its level of detail and the node errors (seconds for
// 8192 a side), then each frame fills a band of its texture's rows, and only the complete map is
// handed to the drawing. A new start or a cancel drops the map on its way, the worker's copy and
// the part-filled texture with it.
#include "app/TerrainLod.h"
#include "engine/StagedFloatTexture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// A map ready to be drawn: its level of detail, its texture (now the receiver's) and its side.
struct HandedOverMap {
    TerrainLod lod;
    GLuint texture = 0;
    uint16_t side = 0;
    double uploadMilliseconds = 0.0; // the time the frames spent filling the texture
};

class MapHandOver {
  public:
    // Texture rows uploaded a frame: some tens of milliseconds on this driver.
    static constexpr size_t kBytesPerFrame = size_t{32} << 20;

    MapHandOver() = default;
    MapHandOver(const MapHandOver&) = delete;
    MapHandOver& operator=(const MapHandOver&) = delete;
    // Waits for the worker; a part-filled texture is left to the context, which may be gone.
    ~MapHandOver();

    // On the GL thread: starts on a copy of the map after dropping the one on its way; the errors
    // are those of this water height and filter.
    void start(const std::vector<float>& heights, uint16_t side, bool linear, float waterHeight);
    void cancel();
    bool busy() const { return side_ != 0; }
    // The share done, 0 to 1: the errors' levels, then the texture's rows.
    float progress() const;
    // On the GL thread, once a frame: fills the next band of rows once the errors are made, and
    // gives the map once it is complete. What the worker threw (out of memory) is thrown here.
    std::optional<HandedOverMap> advance();

  private:
    void stopWorker();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> prepared_{false};
    std::atomic<uint32_t> levelsDone_{0};
    uint32_t levelCount_ = 0;
    std::exception_ptr failure_;
    std::unique_ptr<TerrainLod> lod_; // the worker's until prepared_
    std::optional<StagedFloatTexture> texture_;
    uint16_t side_ = 0;
    uint32_t rowsDone_ = 0;
    double uploadMilliseconds_ = 0.0;
};
