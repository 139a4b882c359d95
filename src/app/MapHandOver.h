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

// A map ready to be drawn: its level of detail, its texture (now the receiver's; 0 when the one drawn
// holds its heights already) and its side.
struct HandedOverMap {
    TerrainLod lod;
    GLuint texture = 0;
    uint16_t side = 0;
    double uploadMilliseconds = 0.0; // the time the frames spent filling the texture
    std::optional<MadeHeights> made; // with startMaking only
    std::vector<GLuint> layers;      // the receiver's, as MakeLayers made them
};

class MapHandOver {
  public:
    // Texture rows uploaded a frame: some tens of milliseconds on this driver.
    static constexpr size_t kBytesPerFrame = size_t{32} << 20;
    // Makes side x side heights on the worker; gives up (any result) once cancel is set.
    using MakeHeights = std::function<std::vector<float>(const std::atomic<bool>& cancel)>;
    // Further side x side float textures (the erosion's masks as shown), made on the worker and
    // filled after the heights' texture.
    using MakeLayers = std::function<std::vector<std::vector<float>>()>;

    MapHandOver() = default;
    MapHandOver(const MapHandOver&) = delete;
    MapHandOver& operator=(const MapHandOver&) = delete;
    // Waits for the worker; a part-filled texture is left to the context, which may be gone.
    ~MapHandOver();

    // On the GL thread: starts on a copy of the map after dropping the one on its way; the errors
    // are those of this water height and filter.
    void start(const std::vector<float>& heights, uint16_t side, bool linear, float waterHeight,
               MakeLayers layers = {});
    // The same with heights the worker makes first; the map handed over carries them.
    void startMaking(MakeHeights make, uint16_t side, bool linear, float waterHeight);
    // New errors alone for the map drawn, whose texture already holds drawnHeights: nothing is
    // uploaded and the map handed over has no texture. drawnHeights must stay as they are until the
    // map is handed over or dropped.
    void startErrors(const std::vector<float>& drawnHeights, uint16_t side, bool linear, float waterHeight);
    void cancel();
    bool busy() const { return side_ != 0; }
    // A map on its way whose heights are not yet the ones drawn (those of start).
    bool bringsOtherHeights() const { return busy() && bringsOtherHeights_; }
    // The share done, 0 to 1: the heights when made here, the errors' levels, the textures' rows.
    float progress() const;
    // On the GL thread, once a frame: fills the next band of rows once the errors are made, and
    // gives the map once it is complete. What the worker threw (out of memory) is thrown here.
    std::optional<HandedOverMap> advance();
    // While held, a worker waits before it begins: a map is then known to be unfinished, for as
    // many frames as a test draws.
    void hold(bool held);

  private:
    struct Job {
        std::function<std::vector<float>()> heights;
        MakeLayers layers;
        bool keepMade = false; // the heights go with the map
        bool uploads = true;   // the heights' texture is filled
        uint16_t side = 0;
        bool linear = false;
        float waterHeight = 0.0f;
    };
    void launch(Job job);
    void work(const Job& job);
    // Fills up to a frame's share of rows of the textures, the heights' first; true once all are full.
    bool uploadBand();
    void waitWhileHeld();
    // The map on its way with this texture, the hand-over then empty.
    HandedOverMap handOver(GLuint texture);
    void stopWorker();

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> prepared_{false};
    std::atomic<bool> heightsMade_{false};
    std::atomic<uint32_t> levelsDone_{0};
    std::atomic<uint32_t> levelCount_{0};
    bool making_ = false;
    bool bringsOtherHeights_ = false;
    bool uploads_ = false; // the heights' texture, and the layers', are filled
    std::exception_ptr failure_;
    std::unique_ptr<TerrainLod> lod_;              // the worker's until prepared_
    std::optional<MadeHeights> made_;              // the worker's until prepared_
    std::optional<StagedFloatTexture> texture_;    // made at the first band
    std::vector<std::vector<float>> layerSamples_; // the worker's until prepared_
    std::vector<StagedFloatTexture> layers_;
    uint16_t side_ = 0;
    uint32_t rowsDone_ = 0; // over all the textures, in turn
    double uploadMilliseconds_ = 0.0;
    std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    bool held_ = false;
};
