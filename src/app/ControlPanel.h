#pragma once
// The terrain's control panel drawn with Dear ImGui: a fixed side panel showing and editing the
// FractalTerrain's panel state. Actions the user triggers while a frame is being built are kept
// and run once that frame has been rendered, since some open modal UI of their own.
#include "app/ExportActions.h"
#include "app/ExportControls.h"
#include "app/HeightColourLegend.h"
#include "app/HelpOverlay.h"
#include "app/PanelLayout.h"
#include "app/PointerProbe.h"
#include "app/RawHeightMapQuestion.h"
#include "app/RecentRecipes.h"
#include "app/RecipeActions.h"
#include "app/SessionRecipe.h"
#include "app/TerrainUndo.h"
#include "terrain/WorldLimits.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class FractalTerrain;
struct Slider;
struct TextField;

class ControlPanel {
  public:
    // The panel's width at the window's right edge, in pixels.
    static constexpr int kWidth = 340;

    // settingsFolder: where the recent recipes are kept; empty keeps them for the session only.
    explicit ControlPanel(FractalTerrain& terrain, const std::string& settingsFolder = "")
        : terrain_(terrain), exports_(terrain), recentRecipes_(settingsFolder),
          recipes_(terrain, recentRecipes_), undo_(terrain) {}

    // Draws the panel into the current ImGui frame, in the full-height strip from x to x + width.
    void draw(float x, float width, float height);
    // Runs, in order, the actions triggered while the last frame was built, then records an undo step
    // when the settings changed and no control is held; false when there were no actions.
    bool runPendingActions();
    TerrainUndo& undo() { return undo_; }
    bool hasPendingActions() const { return !pendingActions_.empty(); }
    // A file dropped onto the window becomes the source picture after the frame, or the recipe it is.
    void dropFile(const std::string& path);
    RecipeActions& recipes() { return recipes_; }
    // From now on the recipe on screen is kept in session whenever a step settles.
    void keepSessionIn(SessionRecipe& session) { session_ = &session; }
    // Asks, once, whether to make the terrain of the last session, which did not quit cleanly.
    void offerRestore(const TerrainRecipe& left) { restoreOffer_ = left; }
    bool offersRestore() const { return restoreOffer_.has_value(); }
    const RecentRecipes& recentRecipes() const { return recentRecipes_; }
    // From now on, the file at path holds where the controls lie whenever that changes.
    void recordLayoutTo(std::string path) { layoutPath_ = std::move(path); }
    // Why the seed typed last was refused; empty when it was taken.
    const std::string& seedError() const { return seedError_; }
    bool showsHelp() const { return help_.shown(); }
    const std::optional<PointerSample>& underPointer() const { return probe_.sample(); }
    // Whether that sample is of a map no longer drawn (the map changes on every frame).
    bool underPointerHeld() const { return probe_.held(); }
    // "Saved NAME" while the File section shows it.
    std::optional<std::string> savedNotice() const { return exports_.savedNotice(); }

  private:
    void later(std::function<void()> action) { pendingActions_.push_back(std::move(action)); }
    void drawSource();
    void drawLoadedFile();
    void drawFile();
    void drawMapExports();
    // "Open elevation data..." with the side and fit it opens at.
    void drawElevationOpen();
    // "Open recipe...", "Save recipe..." and the recent recipes.
    void drawRecipeFiles();
    // Reads the view now, before the panel is drawn over the frame; asks where to save it later.
    void takeScreenshot();
    void drawSubdivision();
    void drawTickMarks(const Slider& slider);
    void drawGeneration();
    void drawSeed();
    static bool drawNoiseFactor(const char* id, float width, float& value, const ControlRange& range);
    // A float slider with its display field.
    void drawValueSlider(const char* label, Slider& slider, TextField& field);
    void placeDrawnShapes();
    void drawRenderMode();
    void drawSwitches();
    void drawErosion();
    // The undo steps, the current one marked; a click goes to a step.
    void drawHistory();
    // The question whether to restore the last session, while it is open.
    void drawRestoreOffer();
    // The side and range of a .r16 chosen to open, while they are asked.
    void drawRawHeightMapQuestion();
    // Keys the panel handles, taken from pressedKeys.
    void takeShortcuts();
    void drawCameraButtons();
    void drawCameraState();
    void drawLegend();
    void drawInfo();
    // Records the last item's rectangle under name.
    void placeItem(const std::string& name);
    void writeLayoutIfChanged();

    FractalTerrain& terrain_;
    HelpOverlay help_;
    // Read from the fragment shader when the height-colour mode is first shown.
    std::optional<HeightColourLegend> legend_;
    // Under the pointer this frame, read before the panel is drawn.
    PointerProbe probe_;
    ExportActions exports_;
    RecentRecipes recentRecipes_;
    RecipeActions recipes_;
    TerrainUndo undo_;
    SessionRecipe* session_ = nullptr;
    std::optional<TerrainRecipe> restoreOffer_;
    RawHeightMapQuestion rawHeightMapQuestion_;
    // A control was held (dragged, typed into) when the panel was last drawn.
    bool controlHeld_ = false;
    // The history's current step when the list was last drawn, to scroll to it when it moves.
    std::optional<size_t> listedStep_;
    ExportChoices exportChoices_; // the Export section's choices for the exports
    std::vector<std::function<void()>> pendingActions_;
    std::optional<std::string> layoutPath_;
    PanelLayout layout_;
    std::string writtenLayout_;
    // The seed field while the user types into it, and why the last typed seed was refused.
    std::string seedText_;
    bool seedFieldActive_ = false;
    std::string seedError_;
};
