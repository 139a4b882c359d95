#pragma once
// A question the viewer asks in the middle of the window, which keeps the rest of the panel from
// input until it is answered.

// Opens the modal window titled title if it is not open yet and begins it, centred, sized to what
// it holds; when true, the caller draws its contents and ends it with ImGui::EndPopup().
bool BeginCentredModal(const char* title);
