#pragma once
// The main window as the application describes it to the host: its title, its first size and the
// room its control panel takes at the right edge (the render view has the rest).
#include <string>

struct WindowDescription {
    std::string title;
    int width = 1024;
    int height = 700;
    int panelWidth = 0;
};
