#pragma once
// One erosion run at a time on worker threads, so that the view goes on drawing meanwhile. The
// owner polls for partial maps and the result from its own thread; a new start or cancel drops
// the run before, a stop keeps what it has done so far.
#include "terrain/Erosion.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The map of a run still going, after the steps it names.
struct PartialErosion {
    std::vector<float> heights;
    int steps = 0;
};

class BackgroundErosion {
  public:
    // A run offers its map after a step once partialInterval has passed since the last one it
    // offered (zero: after every step).
    explicit BackgroundErosion(std::chrono::milliseconds partialInterval = kPartialInterval)
        : partialInterval_(partialInterval) {}
    BackgroundErosion(const BackgroundErosion&) = delete;
    BackgroundErosion& operator=(const BackgroundErosion&) = delete;
    // Stops a run still going and waits for its threads.
    ~BackgroundErosion();

    // A view shows the valleys forming four or more times a second.
    static constexpr std::chrono::milliseconds kPartialInterval{200};

    // Starts eroding a copy of the map on threadCount threads (0: all cores), after cancelling a
    // run still going. When no thread can start, the run is done before this returns, on the
    // caller's thread alone.
    void start(std::vector<float> heights, uint16_t size, const ErosionSettings& settings, int threadCount);
    // Stops the run at its next time step and waits for it; its result is dropped.
    void cancel();
    // Stops the run at its next time step; its result, of the steps done, comes as a finished one.
    void stop();
    // True from start until the result has been taken or the run cancelled.
    bool busy() const { return pending_; }
    // The share of the time steps done, 0 to 1.
    float progress() const;
    // The newest map the run offered since the last call; nothing if none.
    std::optional<PartialErosion> takePartial();
    // The result of a finished run, once; nothing while it runs. What the run threw (out of
    // memory) is thrown here, on the caller's thread, instead of ending the process on the worker's.
    std::optional<ErodedTerrain> takeResult();

  private:
    // What start was given, kept here so that the run can still be done when no thread starts.
    struct Run {
        std::vector<float> heights;
        uint16_t size = 0;
        ErosionSettings settings;
        int threadCount = 0;
    };

    void erode();
    void offer(const Erosion& erosion);

    std::chrono::milliseconds partialInterval_;
    Run run_;
    std::thread worker_;
    // From start until the result is taken or the run cancelled; the run may have been done on the
    // caller's thread when no worker could start.
    bool pending_ = false;
    ErosionRunControl control_;
    std::atomic<bool> finished_{false};
    int steps_ = 0;
    std::optional<ErodedTerrain> result_;
    std::exception_ptr failure_;
    std::chrono::steady_clock::time_point lastOffer_;
    std::mutex partialMutex_;
    std::optional<PartialErosion> partial_;
};

// Worker threads for erosion behind a view: all cores but one, which the view keeps for drawing.
int ErosionThreadsBesideTheView();
