#pragma once
// A map too large to make ready between two frames goes to the screen in stages while the map
// before stays drawn: a worker thread makes its heights (the subdivision, seconds for 8192 a side)
// or copies them, builds its level of detail and the node errors, then each frame fills a band of
// its texture's rows, and only the complete map is handed to the drawing. A new start or a cancel
// drops the map on its way, the worker's copy and the part-filled texture with it.
#include "app/TerrainLod.h"
#include "engine/StagedFloatTexture.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Heights the worker made, and how long that took.
struct MadeHeights {
    std::vector<float> heights;
    double milliseconds = 0.0;
};

// A map ready to be drawn: its level of detail, its texture (now the receiver's) and its side.
struct HandedOverMap {
    TerrainLod lod;
    GLuint texture = 0;
    uint16_t side = 0;
    double uploadMilliseconds = 0.0; // the time the frames spent filling the texture
    std::optional<MadeHeights> made; // with startMaking only
};

class MapHandOver {
  public:
    // Texture rows uploaded a frame: some tens of milliseconds on this driver.
    static constexpr size_t kBytesPerFrame = size_t{32} << 20;
    // Makes side x side heights on the worker; gives up (any result) once cancel is set.
    using MakeHeights = std::function<std::vector<float>(const std::atomic<bool>& cancel)>;

    MapHandOver() = default;
    MapHandOver(const MapHandOver&) = delete;
    MapHandOver& operator=(const MapHandOver&) = delete;
    // Waits for the worker; a part-filled texture is left to the context, which may be gone.
    ~MapHandOver();

    // On the GL thread: starts on a copy of the map after dropping the one on its way; the errors
    // are those of this water height and filter.
    void start(const std::vector<float>& heights, uint16_t side, bool linear, float waterHeight);
    // The same with heights the worker makes first; the map handed over carries them.
    void startMaking(MakeHeights make, uint16_t side, bool linear, float waterHeight);
    void cancel();
    bool busy() const { return side_ != 0; }
    // The share done, 0 to 1: the heights when made here, the errors' levels, the texture's rows.
    float progress() const;
    // On the GL thread, once a frame: fills the next band of rows once the errors are made, and
    // gives the map once it is complete. What the worker threw (out of memory) is thrown here.
    std::optional<HandedOverMap> advance();
    // While held, a worker waits before it begins: a map is then known to be unfinished, for as
    // many frames as a test draws.
    void hold(bool held);

  private:
    using Heights = std::function<std::vector<float>()>;
    void launch(Heights heights, bool keepMade, uint16_t side, bool linear, float waterHeight);
    void work(const Heights& heights, bool keepMade, uint16_t side, bool linear, float waterHeight);
    void waitWhileHeld();
    void stopWorker();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> prepared_{false};
    std::atomic<bool> heightsMade_{false};
    std::atomic<uint32_t> levelsDone_{0};
    std::atomic<uint32_t> levelCount_{0};
    bool making_ = false;
    std::exception_ptr failure_;
    std::unique_ptr<TerrainLod> lod_; // the worker's until prepared_
    std::optional<MadeHeights> made_; // the worker's until prepared_
    std::optional<StagedFloatTexture> texture_;
    uint16_t side_ = 0;
    uint32_t rowsDone_ = 0;
    double uploadMilliseconds_ = 0.0;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false;
};
