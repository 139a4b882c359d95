#pragma once
// The recipe on screen, kept in the settings folder (session.json, written under a temporary name
// and renamed) whenever it changes, so that after a crash the next start can offer it back. A clean
// quit removes it; a viewer killed leaves it behind. One viewer at a time keeps a session: a second
// one started beside it (it cannot take session.lock) neither offers nor keeps one.
#include "terrain/TerrainRecipe.h"

#include <optional>
#include <span>
#include <string>

class Options;

class SessionRecipe {
  public:
    // folder: the settings folder; empty keeps nothing.
    explicit SessionRecipe(std::string folder);
    ~SessionRecipe();
    SessionRecipe(const SessionRecipe&) = delete;
    SessionRecipe& operator=(const SessionRecipe&) = delete;

    // Takes the folder's lock and reads what an earlier run left; false when another viewer holds it.
    bool claim(std::span<const std::string> builtInPictures);
    // The recipe a run that did not quit cleanly left, once claimed; a damaged one is none.
    const std::optional<TerrainRecipe>& leftBehind() const { return leftBehind_; }
    // Writes recipe unless it is the one written last; a failed write is a warning in the log.
    void keep(const TerrainRecipe& recipe);
    // The clean quit: nothing is left to offer.
    void finish();

    std::string filePath() const;

  private:
    std::string folder_;
    int lock_ = -1;
    std::optional<TerrainRecipe> leftBehind_;
    std::optional<TerrainRecipe> kept_;
};

// Whether the viewer writes into the settings folder (recent recipes, the session): not in an
// unattended run (HILLSCAPE_EXIT_AFTER_FRAMES) nor one a test drives through HILLSCAPE_PANEL_LAYOUT.
bool WritesSettings(const Options& options);
// Whether a start keeps its session and may offer the last one back: a viewer that writes settings,
// started without naming its terrain (no --recipe, picture, height map or elevation data).
bool KeepsSession(const Options& options);
