#pragma once
// One erosion run at a time on worker threads, so that the view goes on drawing meanwhile. The
// owner polls for the result from its own thread; a new start or cancel drops the run before.
#include "terrain/Erosion.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class BackgroundErosion {
  public:
    BackgroundErosion() = default;
    BackgroundErosion(const BackgroundErosion&) = delete;
    BackgroundErosion& operator=(const BackgroundErosion&) = delete;
    // Stops a run still going and waits for its threads.
    ~BackgroundErosion();

    // Starts eroding a copy of the map on threadCount threads (0: all cores), after cancelling a
    // run still going.
    void start(std::vector<float> heights, uint16_t size, const ErosionSettings& settings, int threadCount);
    // Stops the run at its next time step and waits for it; its result is dropped.
    void cancel();
    // True from start until the result has been taken or the run cancelled.
    bool busy() const { return worker_.joinable(); }
    // The share of the time steps done, 0 to 1.
    float progress() const;
    // The result of a finished run, once; nothing while it runs.
    std::optional<ErodedTerrain> takeResult();

  private:
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> stepsDone_{0};
    int steps_ = 0;
    std::optional<ErodedTerrain> result_;
};

// Worker threads for erosion behind a view: all cores but one, which the view keeps for drawing.
int ErosionThreadsBesideTheView();
