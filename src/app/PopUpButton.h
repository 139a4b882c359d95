#pragma once
// A pop-up button of the control panel as plain state: its entries and the selected one.
#include <string>
#include <vector>

struct PopUpButton {
    std::vector<std::string> titles;
    int selectedIndex = 0;

    int indexOfSelectedItem() const { return selectedIndex; }
    std::string titleOfSelectedItem() const { return titles.at(static_cast<size_t>(selectedIndex)); }
    void selectItemAtIndex(int index) { selectedIndex = index; }
};
