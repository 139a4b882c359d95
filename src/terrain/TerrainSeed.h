#pragma once
// The seed each build of the terrain takes. By default every build takes the calendar time in
// whole seconds; once the user types a seed or asks for a new one, builds keep that seed until
// the user lets it go, so other settings can be tried on the same terrain.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class TerrainSeed {
  public:
    // Seeds from 1 to 2^31 - 2: the states of the generator (0 and 1 start it alike, 2^31 - 1 stalls it).
    static constexpr int32_t kSmallest = 1;
    static constexpr int32_t kLargest = 2147483646;

    // The seed of the next build, made at time now: the kept seed, or now itself.
    int32_t forBuild(std::time_t now);
    // The seed of a build that remakes a recorded terrain: the seed recorded, unless a seed is kept
    // (then that one) or none is recorded (then the clock's), as forBuild.
    int32_t forRecordedBuild(std::time_t now);
    // The seed of the last build; 0 before the first.
    int32_t current() const { return current_; }
    bool kept() const { return kept_; }
    // Later builds take seed.
    void keep(int32_t seed);
    // Later builds take the clock again.
    void release() { kept_ = false; }
    // The state a recipe recorded: the seed of its build, and whether later builds keep it.
    void restore(int32_t current, bool kept);
    // The same builds to come: the seed let go is no part of it.
    bool operator==(const TerrainSeed& other) const {
        return current_ == other.current_ && kept_ == other.kept_ && (!kept_ || keptSeed_ == other.keptSeed_);
    }
    // Keeps a random seed other than the current one and returns it.
    int32_t keepFresh();

    // The seed a build takes at time now when no seed is kept.
    static int32_t clockSeed(std::time_t now);

    // A typed seed, or nothing with the reason in error.
    static std::optional<int32_t> parse(const std::string& text, std::string& error);

  private:
    int32_t current_ = 0;
    int32_t keptSeed_ = 0;
    bool kept_ = false;
};
