/*
 * Draws a window with a two-column table: first the fixed list of keys and mouse actions, then the
 * debug keys with their present state. The debug rows read their flags from globalSettings at each
 * draw and change nothing, so the overlay follows the settings wherever they are switched.
 */
#include "app/HelpOverlay.h"

#include "engine/Globals.h"

#include <imgui.h>

#include <array>

namespace {

struct HelpLine {
    const char* input;
    const char* action;
};

// These are descriptions only, so a changed key binding has to be changed here too. The count must
// match the rows: more rows do not compile, and fewer leave null strings at the end for Row to
// draw.
const std::array<HelpLine, 14> kLines{{
    {"W / Up, S / Down", "fly forward, back"},
    {"A / Left, D / Right", "fly sideways"},
    {"Q, E", "fly down, up"},
    {"Shift", "the keys fly five times as far"},
    {"left drag", "turn the camera"},
    {"wheel", "forward speed (below zero: backwards)"},
    {"F1", "this help"},
    {"F12", "screenshot of the view"},
    {"Ctrl+S", "export the height map"},
    {"Ctrl+E", "export the mesh"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Shift+Z, Ctrl+Y", "redo"},
    {"drop a picture", "open it as the source image"},
    {"drop a recipe (.json)", "open the recipe"},
}};

// A row whose text depends on a flag: a non-zero byte reads "on", zero reads "off", and a null
// pointer gives greyed text with no state.
struct DebugLine {
    const char* key;
    const char* mode;
    const uint8_t* flag; // nothing: set by the render mode every frame
};

// TableNextRow leaves no cell open, so each cell, the first included, needs its own
// TableNextColumn.
void Row(const char* input, const char* action) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(input);
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(action);
}

} // namespace

void HelpOverlay::draw() const {
    if (!shown_) {
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(12.0f, 12.0f));
    ImGui::SetNextWindowBgAlpha(0.8f);
    // NoInputs lets the mouse through to what lies underneath, so the overlay does not block a
    // drag in the view. The null argument leaves out the close button.
    ImGui::Begin("Keys and mouse", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoCollapse);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 1.0f));
    const bool table = ImGui::BeginTable("keys", 2, ImGuiTableFlags_SizingFixedFit);
    // Popped before the result is tested, so the style stack stays balanced when no table opens.
    ImGui::PopStyleVar();
    if (table) {
        for (const HelpLine& line : kLines) {
            Row(line.input, line.action);
        }
        const DebugLine debug[] = {{"F3", "wireframe (the render mode decides)", nullptr},
                                   {"F4", "normals", &globalSettings.displayNormals},
                                   {"F5", "octree boxes", &globalSettings.displayOctree},
                                   {"F6", "culling off", &globalSettings.disableVFC}};
        for (const DebugLine& line : debug) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(line.key);
            ImGui::TableNextColumn();
            if (line.flag == nullptr) {
                // Passed through "%s", so a percent sign in the text would not be taken as a
                // format.
                ImGui::TextDisabled("%s", line.mode);
            } else if (*line.flag != 0) {
                ImGui::TextColored(ImVec4(0.45f, 1.0f, 0.45f, 1.0f), "%s: on", line.mode);
            } else {
                ImGui::Text("%s: off", line.mode);
            }
        }
        // EndTable belongs only to a table that opened, whereas End below must follow Begin
        // whatever it returned.
        ImGui::EndTable();
    }
    ImGui::End();
}
