#pragma once
// A text field of the control panel as plain state.
#include <string>

struct TextField {
    std::string stringValue;
};
