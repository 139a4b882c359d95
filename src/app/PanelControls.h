#pragma once
// The control panel's controls as plain state. The terrain reads and writes them; the ImGui
// panel view draws them and sends the terrain's actions.
#include <string>
#include <vector>

struct PopUpButton {
    std::vector<std::string> titles;
    int selectedIndex = 0;

    int indexOfSelectedItem() const { return selectedIndex; }
    std::string titleOfSelectedItem() const { return titles.at(static_cast<size_t>(selectedIndex)); }
    void selectItemAtIndex(int index) { selectedIndex = index; }
};

struct Slider {
    double minValue = 0.0;
    double maxValue = 1.0;
    double value = 0.0;
    int numberOfTickMarks = 0;

    float floatValue() const { return static_cast<float>(value); }
    int intValue() const { return static_cast<int>(value); }
    void setIntValue(int newValue) { value = newValue; }
};

struct TextField {
    std::string stringValue;
};
