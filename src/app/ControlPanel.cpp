/*
 * Draws the viewer's side panel anew each frame and turns what the user does there into changes
 * and work. Plain settings are written straight into the recipe, the look or a slider, while
 * rebuilds, file choosers and exports are handed to later() and wait for runPendingActions(),
 * which then brings the undo history and the kept session up to date. draw() sets the order from
 * shortcuts to the info table. Along the way controls record their rectangles in layout_, which
 * starts empty each frame and goes to a file only when a path is set and its text has changed.
 */
#include "app/ControlPanel.h"

#include "app/CentredModal.h"
#include "app/DelayedTooltip.h"
#include "app/DrawnShapes.h"
#include "app/ErosionControls.h"
#include "app/ExportControls.h"
#include "app/FractalTerrain.h"
#include "app/LayerControls.h"
#include "app/PanelText.h"
#include "app/TerrainSimulation.h"
#include "engine/Globals.h"
#include "engine/KeyCharacters.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/StringFormat.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace {

// The position is the number stored in renderMode, so the order matters: 2, "Height coding", is
// the mode for which drawLegend() shows the legend.
constexpr std::array<const char*, 4> kRenderModes{"Wireframe", "Shading", "Height coding",
                                                  "Terrain texturing"};
// Matched by index with the four strings of the terrain info in drawInfo(), so both have to keep
// the same order.
constexpr std::array<const char*, 4> kInfoLabels{"Source image", "Height map", "Vertices", "Triangles"};
constexpr float kTickLength = 4.0f;

void Heading(const char* text) {
    ImGui::Spacing();
    // The text goes through "%s" because TextDisabled() expects a format; a percent sign in it
    // stays a plain character.
    ImGui::TextDisabled("%s", text);
    ImGui::Separator();
}

// A label on the left and a value on the right of one row of a two-column table.
void InfoRow(const char* label, const std::string& value) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(label);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(value.c_str());
}

void ErrorText(const std::string& text) {
    // No error takes no room, so the controls below move down only while there is something to
    // say.
    if (!text.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
        ImGui::TextWrapped("%s", text.c_str());
        ImGui::PopStyleColor();
    }
}

// Whether the key went down since the panel last looked; the press is used up.
bool TakePressedKey(uint16_t character) {
    // pressedKeys holds the codes as decimal strings, so character 65 is looked up as "65".
    const std::string code = std::to_string(character);
    if (std::find(pressedKeys.begin(), pressedKeys.end(), code) == pressedKeys.end()) {
        return false;
    }
    // Without this, a key that stays in the list would trigger its action again on the next frame.
    RemovePressedKey(code);
    return true;
}

} // namespace

void ControlPanel::draw(float x, float width, float height) {
    takeShortcuts();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // While a large map is on its way the one before is drawn, which may no longer be the one at hand.
    const bool overDrawnMap = mouse.x < x && terrain_.heightMapIsDrawn();
    // The probe gets no point when the pointer is at x or to the right of it, over the panel, or
    // when the picture shows another map than heightMap, whose heights would not match what the
    // user points at.
    probe_.update(overDrawnMap ? std::optional(std::array{mouse.x, mouse.y}) : std::nullopt,
                  {terrain_.drawnRevision(), terrain_.drawnMapRevision()}, terrain_.heightMap,
                  terrain_.heightMapSize);
    help_.draw();
    drawLegend();
    // Comes before the first place() of the frame; rectangles of the last frame would otherwise
    // pile up.
    layout_.clear();
    layout_.place("panel", x, 0.0f, x + width, height);
    ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // A style may have a see-through window background; full opacity keeps what lies behind the
    // panel from showing through.
    ImVec4 background = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
    background.w = 1.0f;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::Begin("Fractal Terrain", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    // A width of -1 lets controls without a width of their own run to the right edge. The matching
    // PopItemWidth() stands at the end.
    ImGui::PushItemWidth(-1.0f);
    drawRestoreOffer();
    drawRawHeightMapQuestion();
    drawFile();
    drawMapExports();
    drawSource();
    drawLoadedFile();
    drawSubdivision();
    drawGeneration();
    Heading("Appearance");
    drawValueSlider("Water level", terrain_.waterSlider, terrain_.waterField);
    drawValueSlider("Height scale", terrain_.scaleSlider, terrain_.scaleField);
    drawRenderMode();
    drawSwitches();
    drawErosion();
    DrawLayerControls(terrain_.splatRules, terrain_.look().overlayMap);
    drawHistory();
    drawCameraButtons();
    drawInfo();
    ImGui::PopItemWidth();
    // Reads the current window's draw list, so it has to follow the last control and come before
    // End().
    if (layoutPath_) {
        placeDrawnShapes();
    }
    // Remembered for runPendingActions(), which tells the undo history whether a control is still
    // being dragged or edited.
    controlHeld_ = ImGui::IsAnyItemActive();
    ImGui::End();
    ImGui::PopStyleColor();
    writeLayoutIfChanged();
}

// Every text and slider grab the panel drew, from its draw list, so a check can find any two that
// run into each other, and every text cut short.
void ControlPanel::placeDrawnShapes() {
    const DrawnShapes shapes = ReadDrawnShapes(*ImGui::GetCurrentWindow(), *ImGui::GetFont());
    // Rectangles of one kind are all placed under the same name, so these names repeat in the
    // layout.
    for (const auto& [name, rectangles] : {std::pair("text", &shapes.texts), std::pair("grab", &shapes.grabs),
                                           std::pair("cut", &shapes.cuts)}) {
        for (const DrawnRect& r : *rectangles) {
            layout_.place(name, r.left, r.top, r.right, r.bottom);
        }
    }
}

// Takes the rectangle of the item ImGui handled last, so it has to be called straight after the
// control it names.
void ControlPanel::placeItem(const std::string& name) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    layout_.place(name, min.x, min.y, max.x, max.y);
}

// Compares with the text written last, so a panel that stands still does not write its file on
// every frame.
void ControlPanel::writeLayoutIfChanged() {
    if (layoutPath_ && layout_.text() != writtenLayout_) {
        layout_.writeTo(*layoutPath_);
        writtenLayout_ = layout_.text();
    }
}

// The queue is swapped into a local list first: an action that queues another one adds to the
// emptied member, not to the list being walked, and the new one waits for the next call. The
// result tells whether anything ran.
bool ControlPanel::runPendingActions() {
    std::vector<std::function<void()>> actions;
    actions.swap(pendingActions_);
    for (const auto& action : actions) {
        action();
    }
    // Called even when nothing was queued, because many controls change the recipe in place. It
    // follows the actions, so it sees their outcome.
    undo_.noteState(controlHeld_);
    // The session is kept only while the history's current step matches both the recipe at hand
    // and the shown one. Without a session_ nothing is kept.
    if (session_ != nullptr && undo_.history().isCurrent(terrain_.recipe(), terrain_.shownRecipe())) {
        session_->keep(terrain_.shownRecipe());
    }
    return !actions.empty();
}

void ControlPanel::drawSource() {
    Heading("Source image");
    PopUpButton& popup = terrain_.sourcePopup;
    // Before the popup has titles there is no selected one to ask for, so the combo shows an empty
    // text.
    const std::string shown = popup.titles.empty() ? std::string() : popup.titleOfSelectedItem();
    // Laid out before the combo, whose popup becomes the last item while it is open.
    const ImVec2 comboMin = ImGui::GetCursorScreenPos();
    layout_.place("source", comboMin.x, comboMin.y, comboMin.x + ImGui::CalcItemWidth(),
                  comboMin.y + ImGui::GetFrameHeight());
    if (!ImGui::BeginCombo("##source", shown.c_str())) {
        return;
    }
    for (int index = 0; index < static_cast<int>(popup.titles.size()); ++index) {
        const bool selected = index == popup.indexOfSelectedItem();
        if (ImGui::Selectable(popup.titles[static_cast<size_t>(index)].c_str(), selected)) {
            // The popup shows the new choice at once, and loading waits in the queue. Picking the
            // selected entry again queues it too, so the file entry can be used twice in a row.
            popup.selectItemAtIndex(index);
            later([this] { terrain_.chooseSourceImage(&terrain_.sourcePopup); });
        }
        if (!ImGui::IsWindowAppearing()) { // an appearing popup is sized first, then placed
            placeItem("source." + std::to_string(index));
        }
        if (selected) {
            ImGui::SetItemDefaultFocus();
        }
    }
    ImGui::EndCombo();
}

// The popup shows its file entry once a file is chosen; this line names the file.
void ControlPanel::drawLoadedFile() {
    const PopUpButton& popup = terrain_.sourcePopup;
    // The file entry is the last title. With 5 titles, index 4 gives 4 + 1 = 5 and the line is
    // drawn, while index 3 leaves here.
    if (popup.titles.empty() || popup.indexOfSelectedItem() + 1 != static_cast<int>(popup.titles.size())) {
        return; // a built-in picture: the popup names it
    }
    const std::string name = std::filesystem::path(terrain_.sourceImagePath).filename().string();
    ImGui::TextDisabled("File:");
    ImGui::SameLine();
    // The name is cut to the room left after "File:"; the tooltip below carries the full path.
    ImGui::TextUnformatted(FittedText(name, ImGui::GetContentRegionAvail().x).c_str());
    DelayedTooltip(terrain_.sourceImagePath.c_str());
    placeItem("source.file");
}

void ControlPanel::drawSubdivision() {
    Heading("Subdivision steps");
    Slider& slider = terrain_.subdivisionSlider;
    int value = slider.intValue();
    const int minimum = static_cast<int>(slider.minValue);
    const int maximum = static_cast<int>(slider.maxValue);
    // Equal ends leave nothing to drag.
    ImGui::BeginDisabled(minimum >= maximum); // a 1024 x 1024 picture leaves no choice
    // The ticks below name the values; one drawn in the slider would lie under its grab.
    if (ImGui::SliderInt("##subdivision", &value, minimum, maximum, "", ImGuiSliderFlags_AlwaysClamp) &&
        value != slider.intValue()) {
        // Only a value unlike the stored one arrives here, so a drag queues a rebuild for each new
        // step it reaches and none for movement within a step.
        slider.setIntValue(value);
        later([this] { terrain_.rebuild(&terrain_.subdivisionSlider); });
    }
    placeItem("subdivision");
    ImGui::EndDisabled();
    // drawTickMarks() reads the slider's rectangle as the last item, so no other control may come
    // between the two.
    drawTickMarks(slider);
    // The checkbox writes into the recipe at once; the queued call only reacts to the new value.
    if (ImGui::Checkbox("Large maps", &terrain_.recipe().largeMaps)) {
        later([this] { terrain_.largeMapsChanged(&terrain_.recipe().largeMaps); });
    }
    placeItem("large-maps");
    if (terrain_.preparingMap()) {
        ImGui::ProgressBar(terrain_.mapPreparationProgress(), ImVec2(-1.0f, 0.0f), "Preparing the map");
        DelayedTooltip(
            "The new map's level of detail and texture are made ready; the map before stays on screen.");
    }
}

// Marks under the slider where its values lie, each with its number.
void ControlPanel::drawTickMarks(const Slider& slider) {
    const int count = slider.numberOfTickMarks;
    const ImVec2 frameMin = ImGui::GetItemRectMin();
    const ImVec2 frameMax = ImGui::GetItemRectMax();
    const float lineHeight = ImGui::GetTextLineHeight();
    // The marks and numbers are painted directly and take no room of their own, so this reserves
    // it. It also becomes the last item, which is why the slider's corners are read above.
    ImGui::Dummy(ImVec2(frameMax.x - frameMin.x, kTickLength + lineHeight));
    if (count <= 0) {
        return;
    }
    // Where ImGui puts the grab's centre for the first and the last value of an integer slider.
    const float padding = 2.0f;
    const float usable = frameMax.x - frameMin.x - 2.0f * padding;
    // Follows the slider's own sizing. With 200 usable pixels, 5 values and a GrabMinSize of at
    // most 40, the grab is 40 wide, the first centre lies 20 past the padding, and the span of 160
    // puts the ticks 40 apart. std::clamp requires usable to be no less than GrabMinSize.
    const float grab = std::clamp(usable / static_cast<float>(count), ImGui::GetStyle().GrabMinSize, usable);
    const float first = frameMin.x + padding + grab * 0.5f;
    const float span = usable - grab;
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    for (int tick = 0; tick < count; ++tick) {
        // A single tick goes in the middle, which also avoids a division by count - 1 = 0.
        const float t = count == 1 ? 0.5f : static_cast<float>(tick) / static_cast<float>(count - 1);
        const float tickX = first + t * span;
        drawList->AddLine(ImVec2(tickX, frameMax.y + 1.0f), ImVec2(tickX, frameMax.y + 1.0f + kTickLength),
                          colour);
        // With values 2 to 6 and 5 ticks, tick 1 has t = 0.25 and the value 2 + 0.25 * 4 = 3.
        const double tickValue = slider.minValue + t * (slider.maxValue - slider.minValue);
        const std::string label = FormatString("%.0f", tickValue);
        layout_.place("steps." + label, tickX, frameMin.y, tickX, frameMax.y); // clicking there selects it
        const float labelWidth = ImGui::CalcTextSize(label.c_str()).x;
        drawList->AddText(ImVec2(tickX - labelWidth * 0.5f, frameMax.y + 1.0f + kTickLength), colour,
                          label.c_str());
    }
}

// Keeps a slider and its text field in step: the field is filled from the slider on each frame and
// once more after a move. The new value is stored straight away and no rebuild is queued here.
void ControlPanel::drawValueSlider(const char* label, Slider& slider, TextField& field) {
    float value = slider.floatValue();
    field.stringValue = FormatString("%.2f", value);
    LabelWithValue(label, field.stringValue);
    // Text after "##" is not shown but still tells the controls apart, so the label is not drawn a
    // second time.
    const std::string id = std::string("##") + label;
    if (ImGui::SliderFloat(id.c_str(), &value, static_cast<float>(slider.minValue),
                           static_cast<float>(slider.maxValue), "", ImGuiSliderFlags_AlwaysClamp)) {
        slider.setDoubleValue(value);
        field.stringValue = FormatString("%.2f", value);
    }
}

void ControlPanel::drawGeneration() {
    Heading("Generation");
    drawSeed();
    // Two equal columns with one spacing between them: 210 pixels with a spacing of 10 give 100
    // each.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    Roughness& fields = terrain_.recipe().roughness;
    LabelWithValue("Roughness h", FormatString("%.2f", static_cast<double>(fields.h)), half);
    // SameLine() measures this offset from the window's edge, not from the content, so the window
    // padding is added to line the label up with the second slider.
    ImGui::SameLine(half + ImGui::GetStyle().ItemSpacing.x + ImGui::GetStyle().WindowPadding.x);
    LabelWithValue("Amplitude f", FormatString("%.2f", static_cast<double>(fields.f)), half);
    // Each slider is drawn into a variable of its own. Joined directly with ||, a change of the
    // first would leave the second undrawn for that frame.
    const bool roughnessChanged = drawNoiseFactor("##roughness", half, fields.h, kRoughnessRange);
    placeItem("roughness");
    ImGui::SameLine();
    const bool amplitudeChanged = drawNoiseFactor("##amplitude", half, fields.f, kAmplitudeRange);
    placeItem("amplitude");
    if (roughnessChanged || amplitudeChanged) {
        later([this] { terrain_.rebuild(this); });
    }
}

void ControlPanel::drawSeed() {
    TerrainSeed& seed = terrain_.recipe().seed;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Seed");
    ImGui::SameLine();
    const float buttonWidth = ImGui::CalcTextSize("New seed").x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x - buttonWidth - ImGui::GetStyle().ItemSpacing.x);
    // Outside editing, the text follows the seed, so one chosen elsewhere appears here. While the
    // field is active the typed text has to be left alone.
    if (!seedFieldActive_) {
        seedText_ = std::to_string(seed.current());
    }
    // True only on Enter. Text that parse() refuses changes no seed and queues no rebuild; the
    // reason in seedError_ is drawn at the end of this function.
    if (ImGui::InputText("##seed", &seedText_,
                         ImGuiInputTextFlags_CharsDecimal | ImGuiInputTextFlags_AutoSelectAll |
                             ImGuiInputTextFlags_EnterReturnsTrue)) {
        if (std::optional<int32_t> typed = TerrainSeed::parse(seedText_, seedError_)) {
            seed.keep(*typed);
            later([this] { terrain_.rebuild(this); });
        }
    }
    // Refers to the text field, so it stands before the next item, and it decides on the next
    // frame whether the text may be replaced.
    seedFieldActive_ = ImGui::IsItemActive();
    placeItem("seed");
    ImGui::SameLine();
    const bool fresh = ImGui::Button("New seed");
    placeItem("seed.new");
    if (fresh) {
        // The complaint was about typed text, which the fresh seed replaces.
        seedError_.clear();
        seed.keepFresh();
        later([this] { terrain_.rebuild(this); });
    }
    bool keep = seed.kept();
    if (ImGui::Checkbox("Keep seed", &keep)) {
        // Ticking the box keeps the seed in use now, and unticking it lets go of it; neither
        // queues a rebuild.
        keep ? seed.keep(seed.current()) : seed.release();
    }
    placeItem("seed.keep");
    ImGui::SameLine(ImGui::GetContentRegionAvail().x * 0.5f + ImGui::GetStyle().ItemSpacing.x);
    if (ImGui::Checkbox("Noise per level", &terrain_.recipe().roughness.noisePerLevel)) {
        later([this] { terrain_.rebuild(this); });
    }
    placeItem("noise-per-level");
    ErrorText(seedError_);
}

// True once the user has finished changing the value.
bool ControlPanel::drawNoiseFactor(const char* id, float width, float& value, const ControlRange& range) {
    ImGui::SetNextItemWidth(width);
    // Changes value during the drag, but its result is not used: the caller rebuilds on the return
    // value below, which comes once at the end instead of on every frame of the drag.
    ImGui::SliderFloat(id, &value, range.min, range.max, "", ImGuiSliderFlags_AlwaysClamp);
    return ImGui::IsItemDeactivatedAfterEdit();
}

void ControlPanel::drawRenderMode() {
    Heading("Render mode");
    // The radio buttons work on an int while the look stores a uint8_t, hence the copy. The loop's
    // index is the value each button stands for.
    int mode = terrain_.look().renderMode;
    for (int index = 0; index < static_cast<int>(kRenderModes.size()); ++index) {
        if (ImGui::RadioButton(kRenderModes[static_cast<size_t>(index)], &mode, index)) {
            terrain_.look().renderMode = static_cast<uint8_t>(mode);
        }
        placeItem("mode." + std::to_string(index));
    }
}

void ControlPanel::drawSwitches() {
    Heading("Display");
    ImGui::Checkbox("Show height map", &terrain_.look().overlayHeightmap);
    ImGui::Checkbox("Add wireframe", &terrain_.look().addWireframe);
    if (ImGui::Checkbox("Bilinear filtering", &terrain_.recipe().mesh.filterBilinearily)) {
        later([this] { terrain_.filter(&terrain_.recipe().mesh.filterBilinearily); });
    }
    // A map beyond the largest grid has no other drawing.
    const bool onlyLevelOfDetail = terrain_.drawsLevelOfDetail() && !terrain_.look().levelOfDetail;
    // Shows what is drawn, not what was chosen: for a map that can be drawn in no other way the
    // box is ticked and greyed although the look's own setting is off.
    bool levelOfDetail = terrain_.drawsLevelOfDetail();
    ImGui::BeginDisabled(onlyLevelOfDetail);
    // Measured before the checkbox, because the value text is set at the end of that same line
    // afterwards.
    const float lineStart = ImGui::GetCursorPosX();
    const float lineWidth = ImGui::GetContentRegionAvail().x;
    // The second test keeps a forced tick out of the look, so the user's own choice holds again
    // for a smaller map.
    if (ImGui::Checkbox("Level of detail", &levelOfDetail) && !onlyLevelOfDetail) {
        terrain_.look().levelOfDetail = levelOfDetail;
    }
    ImGui::EndDisabled();
    placeItem("level-of-detail");
    // The tolerance matters only to the level of detail, so its value and slider are greyed while
    // that is off.
    ImGui::BeginDisabled(!terrain_.drawsLevelOfDetail());
    ValueAtLineEnd(FormatString("error under %.1f px", static_cast<double>(terrain_.look().lodTolerance)),
                   lineStart, lineWidth);
    ImGui::SliderFloat("##pixelError", &terrain_.look().lodTolerance, kLodToleranceRange.min,
                       kLodToleranceRange.max, "",
                       ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic);
    placeItem("pixel-error");
    ImGui::EndDisabled();
}

void ControlPanel::drawErosion() {
    Heading("Erosion");
    const TerrainErosion& erosion = terrain_.erosion();
    // A snapshot of the erosion's state for the controls, which answer with one action per frame.
    // The action is queued like other work, and none leaves the queue alone.
    const ErosionState state{erosion.running(), erosion.progress(), !erosion.masks().empty(),
                             erosion.masks().drained(), erosion.shown()};
    switch (DrawErosionControls(terrain_.recipe().erosion, state, terrain_.look().overlayShows)) {
    case ErosionAction::erode:
        later([this] { terrain_.erode(&terrain_.recipe().erosion); });
        break;
    case ErosionAction::apply:
        later([this] { terrain_.applyErosion(this); });
        break;
    case ErosionAction::cancel:
        later([this] { terrain_.cancelErosion(this); });
        break;
    case ErosionAction::none:
        break;
    }
}

void ControlPanel::drawRawHeightMapQuestion() {
    if (std::optional<RawHeightMapQuestion::Answer> answer =
            rawHeightMapQuestion_.draw([this](const std::string& name) { placeItem(name); })) {
        // The layout is set first, because openHeightMap() is given only the path. The answer is
        // moved into the action, since the local optional is gone by the time it runs.
        later([this, answer = std::move(*answer)] {
            terrain_.opening().setR16Layout(answer.layout);
            terrain_.openHeightMap(answer.path);
        });
    }
}

void ControlPanel::drawRestoreOffer() {
    if (!restoreOffer_) {
        return;
    }
    constexpr const char* kTitle = "Restore the last session?";
    if (!BeginCentredModal(kTitle)) {
        return;
    }
    ImGui::TextUnformatted("Hillscape did not quit cleanly last time.\nRestore the terrain it showed?");
    const bool restore = ImGui::Button("Restore");
    placeItem("restore.yes");
    ImGui::SameLine();
    const bool decline = ImGui::Button("Start anew");
    placeItem("restore.no");
    if (restore) {
        // The action carries its own copy of the recipe, because the offer is cleared just below,
        // before the action runs.
        later([this, left = *restoreOffer_] { terrain_.applyRecipe(left, "The last session's recipe"); });
    }
    if (restore || decline) {
        // Either answer clears the offer. If it stayed, BeginCentredModal() would open the
        // question again on the next frame.
        restoreOffer_.reset();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void ControlPanel::drawHistory() {
    Heading("History");
    const RecipeHistory& history = undo_.history();
    const std::vector<HistoryStep>& steps = history.steps();
    constexpr float kRows = 5.0f;
    if (ImGui::BeginListBox("##history", ImVec2(-1.0f, kRows * ImGui::GetTextLineHeightWithSpacing()))) {
        for (size_t index = 0; index < steps.size(); ++index) {
            const bool current = index == history.current();
            // The index after "##" tells steps of the same name apart without being shown.
            const std::string label = steps[index].name + "##" + std::to_string(index);
            // A click on the current step does nothing, as there is nowhere to jump.
            if (ImGui::Selectable(label.c_str(), current) && !current) {
                later([this, index] { undo_.jumpTo(index); });
            }
            DelayedTooltip(steps[index].name.c_str()); // a long name runs past the list's edge
            // Scrolls only when the current step has changed; doing so on every frame would keep
            // the user from scrolling the list.
            if (current && listedStep_ != index) {
                ImGui::SetScrollHereY();
                listedStep_ = index;
            }
        }
        ImGui::EndListBox();
    }
    placeItem("history");
}

void ControlPanel::drawCameraButtons() {
    Heading("Camera");
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (ImGui::Button("Stop camera", ImVec2(half, 0.0f))) {
        later([this] { terrain_.stopCamera(this); });
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset camera", ImVec2(half, 0.0f))) {
        later([this] { terrain_.resetCamera(this); });
    }
    drawCameraState();
}

void ControlPanel::drawCameraState() {
    // Without a scene there is no camera to describe, and the three lines are left out.
    if (scene == nullptr) {
        return;
    }
    const vector3f position = scene->camera().position();
    // A missing simulator or one of another type gives a null pointer here, and the speed then
    // reads 0.00.
    const auto* simulation = dynamic_cast<const TerrainSimulation*>(scene->simulator().get());
    const float speed = simulation != nullptr ? simulation->speed() : 0.0f;
    LabelWithValue("Speed (per frame)", FormatString("%.2f", speed));
    LabelWithValue("Position", FormatString("%.1f, %.1f, %.1f", position.x, position.y, position.z));
    // Reads like "column 12, row 40: height 0.2500", with " (held)" added while the probe holds
    // its point, or "-" when there is none.
    LabelWithValue("Under the pointer",
                   underPointer()
                       ? FormatString("column %d, row %d: height %.4f%s", underPointer()->column,
                                      underPointer()->row, static_cast<double>(underPointer()->height),
                                      probe_.held() ? " (held)" : "")
                       : std::string("-"));
}

void ControlPanel::drawLegend() {
    constexpr uint8_t kHeightColourMode = 2;
    if (terrain_.look().renderMode != kHeightColourMode) {
        return;
    }
    // The shader is read and searched once, when this mode is first drawn. If it is missing or
    // holds no ramp, the legend gets an empty one, and since legend_ is then set, the reading is
    // not repeated.
    if (!legend_) {
        const std::optional<std::string> source = ReadResourceText("terrain", "frag");
        legend_.emplace(source ? HeightColourLegend::rampFromShader(*source).value_or(std::vector<RampStop>{})
                               : std::vector<RampStop>{});
    }
    legend_->draw(globalInfo.height, terrain_.scaleSlider.floatValue());
}

void ControlPanel::takeShortcuts() {
    // The keys down to Ctrl+E work even while a text field has the keyboard; the undo keys below
    // do not, and their presses are then left in the list.
    if (TakePressedKey(KeyCharacters::kF1)) {
        help_.toggle();
    }
    if (TakePressedKey(KeyCharacters::kF12)) {
        takeScreenshot();
    }
    if (TakePressedKey(KeyCharacters::ControlCharacter('s'))) {
        later([this] { exports_.exportHeightMap(); });
    }
    if (TakePressedKey(KeyCharacters::ControlCharacter('e'))) {
        later([this] { exports_.exportMesh(exportChoices_.mesh); });
    }
    if (ImGui::GetIO().WantTextInput) {
        return; // Ctrl+Z and Ctrl+Y belong to the text field
    }
    if (TakePressedKey(KeyCharacters::ControlCharacter('z'))) {
        // Shift is looked up but not used up, because it is a held key that others may still ask
        // about.
        const bool shift = std::find(pressedKeys.begin(), pressedKeys.end(),
                                     std::to_string(KeyCharacters::kShift)) != pressedKeys.end();
        shift ? later([this] { undo_.redo(); }) : later([this] { undo_.undo(); });
    }
    if (TakePressedKey(KeyCharacters::ControlCharacter('y'))) {
        later([this] { undo_.redo(); });
    }
}

// A recipe file is opened as a recipe, and whatever else is dropped is tried as a picture. The
// path is copied into the action, which runs after this reference may have ended.
void ControlPanel::dropFile(const std::string& path) {
    if (RecipeActions::isRecipeFile(path)) {
        later([this, path] { recipes_.openRecipe(path); });
    } else {
        later([this, path] { terrain_.chooseDroppedImage(path); });
    }
}

void ControlPanel::takeScreenshot() {
    // The capture is evaluated here and now, so the picture is the view at the key press or click,
    // taken before the queued saving starts.
    later([this, shot = ViewScreenshot::capture()] { exports_.saveScreenshot(shot); });
}

void ControlPanel::drawMapExports() {
    switch (DrawExportControls(exportChoices_)) {
    case MapExport::splat:
        // Only this is captured, so the splat rules are read when the action runs, not when the
        // button is pressed.
        later([this] { exports_.exportSplatMap(terrain_.splatRules); });
        break;
    case MapExport::normal:
        later([this] { exports_.exportNormalMap(exportChoices_.normalMap); });
        break;
    case MapExport::colour:
        later([this] { exports_.exportColourMap(); });
        break;
    case MapExport::none:
        break;
    }
}

void ControlPanel::drawFile() {
    // The heading's line also says for a few seconds what was saved.
    ImGui::Spacing();
    ImGui::TextDisabled("File");
    if (std::optional<std::string> saved = exports_.savedNotice()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(FittedText(*saved, ImGui::GetContentRegionAvail().x).c_str());
        placeItem("export.saved");
    }
    ImGui::Separator();
    // Three buttons with two spacings between them: 320 pixels with a spacing of 10 give 100 each.
    const float third = (ImGui::GetContentRegionAvail().x - 2.0f * ImGui::GetStyle().ItemSpacing.x) / 3.0f;
    if (ImGui::Button("Height map...", ImVec2(third, 0.0f))) {
        later([this] { exports_.exportHeightMap(); });
    }
    placeItem("export.heightmap");
    ImGui::SameLine();
    if (ImGui::Button("Mesh...", ImVec2(third, 0.0f))) {
        later([this] { exports_.exportMesh(exportChoices_.mesh); });
    }
    placeItem("export.mesh");
    ImGui::SameLine();
    if (ImGui::Button("Screenshot...", ImVec2(third, 0.0f))) {
        takeScreenshot();
    }
    placeItem("export.screenshot");
    if (ImGui::Button("Open height map...", ImVec2(-1.0f, 0.0f))) {
        later([this] {
            // A returned path means that the file still needs its layout. The question keeps the
            // path, starts from the present layout, and drawRawHeightMapQuestion() opens the map
            // once it is answered.
            if (std::optional<std::string> raw = terrain_.chooseHeightMap(this)) {
                rawHeightMapQuestion_.ask(*raw, terrain_.opening().r16Layout());
            }
        });
    }
    placeItem("open.heightmap");
    drawElevationOpen();
    drawRecipeFiles();
}

void ControlPanel::drawRecipeFiles() {
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) * 0.5f;
    if (ImGui::Button("Open recipe...", ImVec2(half, 0.0f))) {
        later([this] { recipes_.chooseRecipe(); });
    }
    placeItem("recipe.open");
    ImGui::SameLine();
    if (ImGui::Button("Save recipe...", ImVec2(half, 0.0f))) {
        later([this] { recipes_.saveRecipe(); });
    }
    placeItem("recipe.save");
    const std::vector<std::string>& recent = recentRecipes_.paths();
    // An empty list greys the combo out, so it cannot open onto nothing.
    ImGui::BeginDisabled(recent.empty());
    const bool open = ImGui::BeginCombo("##recent", "Recent recipes");
    placeItem("recipe.recent");
    if (open) {
        for (size_t index = 0; index < recent.size(); ++index) {
            // Files in different folders may share a name, so the index after "##" keeps their
            // entries apart and the tooltip shows the full path.
            const std::string label =
                std::filesystem::path(recent[index]).filename().string() + "##" + std::to_string(index);
            if (ImGui::Selectable(label.c_str())) {
                // Takes a copy of the path, so the queued action does not depend on the list
                // staying as it is.
                later([this, path = recent[index]] { recipes_.openRecipe(path); });
            }
            DelayedTooltip(recent[index].c_str());
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

void ControlPanel::drawElevationOpen() {
    const float width = ImGui::GetContentRegionAvail().x;
    // The button takes 60 percent of the line and the side 18, which leaves the rest to the
    // checkbox and the spacing.
    if (ImGui::Button("Open elevation data...", ImVec2(width * 0.6f, 0.0f))) {
        later([this] { terrain_.chooseElevationData(this); });
    }
    placeItem("open.elevation");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(width * 0.18f);
    const std::string side = std::to_string(terrain_.opening().elevationSide());
    if (ImGui::BeginCombo("##elevationSide", side.c_str())) {
        // Each side is twice the one before, as in 256, 512, 1024. The counter is wider than the
        // uint16_t that is stored, so doubling past a limit near the top of that type does not
        // wrap to 0 and loop on.
        for (uint32_t choice = kSmallestElevationSide; choice <= kLargestElevationSide; choice *= 2) {
            if (ImGui::Selectable(std::to_string(choice).c_str(),
                                  choice == terrain_.opening().elevationSide())) {
                // Stores the choice for elevation data opened afterwards; no reload is queued
                // here, nor by the Crop box.
                terrain_.opening().setElevationSide(static_cast<uint16_t>(choice));
            }
        }
        ImGui::EndCombo();
    }
    placeItem("open.elevationSide");
    ImGui::SameLine();
    bool crop = terrain_.opening().elevationFit() == ElevationFit::Crop;
    if (ImGui::Checkbox("Crop", &crop)) {
        terrain_.opening().setElevationFit(crop ? ElevationFit::Crop : ElevationFit::Resample);
    }
    placeItem("open.elevationCrop");
}

void ControlPanel::drawInfo() {
    Heading("Terrain");
    // ImGui wants EndTable() only after a BeginTable() that returned true, hence the early return.
    if (!ImGui::BeginTable("info", 2)) {
        return;
    }
    // Empty rows until the first build.
    const TerrainInfo& info = terrain_.buildInfo();
    // A mapSize of 0 stands for no build yet. Four empty strings keep the rows in place, so the
    // table does not grow when the first map arrives.
    const std::array<std::string, 4> rows = info.mapSize != 0 ? info.rows() : std::array<std::string, 4>{};
    for (size_t index = 0; index < kInfoLabels.size(); ++index) {
        InfoRow(kInfoLabels[index], rows[index]);
    }
    const TriangleCounts& triangles = terrain_.trianglesDrawn();
    InfoRow("Drawn, full detail", std::to_string(triangles.fullDetail));
    // "off" keeps the row from showing a count for a drawing that is not in use.
    InfoRow("Drawn, level of detail",
            terrain_.drawsLevelOfDetail() ? std::to_string(triangles.drawn) : "off");
    InfoRow("Generation time", terrain_.generationTimingField.stringValue);
    for (const auto& [label, value] : terrain_.buildFigures().rows()) {
        InfoRow(label.c_str(), value);
    }
    InfoRow("Frame time", terrain_.frameTimingField.stringValue);
    ImGui::EndTable();
}
