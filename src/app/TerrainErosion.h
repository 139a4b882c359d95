#pragma once
// The erosion beside the view: the run on its way, the map every run starts from, the masks and the
// erosion of the map on screen, and what was on screen before the run (brought back by a Cancel). It
// holds no GL: the terrain shows and uploads the maps it hands over.
#include "app/ErosionStatus.h"
#include "terrain/BackgroundErosion.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The masks a run leaves beside its map; all empty while there are none.
struct ErosionMasks {
    std::vector<float> flow, deposition;
    std::vector<float> channels, wear; // after the drainage only

    bool empty() const { return flow.empty(); }
    bool drained() const { return !channels.empty(); }
};

// A map to show and what erosion made it; no erosion for the map the runs start from.
struct ShownTerrain {
    std::vector<float> heights;
    ErosionMasks masks;
    std::optional<AppliedErosion> erosion;
};

class TerrainErosion {
  public:
    bool running() const { return job_.busy(); }
    float progress() const { return job_.progress(); }
    const ErosionMasks& masks() const { return *masks_; }
    // The same, shared with work beside the view that may outlive them here.
    std::shared_ptr<const ErosionMasks> sharedMasks() const { return masks_; }
    // The erosion that made the map on screen; nothing while it is the map the runs start from.
    const std::optional<AppliedErosion>& shown() const { return shown_; }
    // The map as subdivision made it (or as opened), which every run starts from.
    const std::vector<float>& base() const { return base_; }
    // How long the run that made the map on screen took.
    std::optional<double> milliseconds() const { return milliseconds_; }
    // The memory of the maps and masks held here.
    uint64_t bytes() const;

    // A new map to start from, shown as it is: the run on its way stops and the masks go.
    void startFrom(const std::vector<float>& base);
    // Runs on the map to start from, of side a side, beside the view.
    void start(const ErosionSettings& settings, uint16_t side);
    void cancel() { job_.cancel(); }
    // Ends the run with the steps it has done, whose result then arrives as any other.
    void stop() { job_.stop(); }
    // What a Cancel shows again: the heights on screen with their masks and erosion.
    void keepForCancel(const std::vector<float>& heights);
    // Stops the run and gives what was on screen before it; nothing when no run goes on.
    std::optional<ShownTerrain> cancelRun();
    // The masks and erosion of the map the terrain now shows.
    void showing(ErosionMasks masks, std::optional<AppliedErosion> erosion);
    // The finished run's map, to be shown.
    std::optional<ShownTerrain> takeResult();
    // The run's newest partial map; the masks of the map before no longer fit it and go.
    std::optional<std::vector<float>> takePartial();

  private:
    static std::shared_ptr<const ErosionMasks> NoMasks();

    BackgroundErosion job_;
    std::vector<float> base_;
    std::shared_ptr<const ErosionMasks> masks_ = NoMasks();
    std::optional<AppliedErosion> shown_;
    // The settings the run on its way started with, which the panel may have changed since.
    ErosionSettings running_;
    std::chrono::steady_clock::time_point began_;
    std::optional<double> milliseconds_;
    ShownTerrain beforeRun_;
};
