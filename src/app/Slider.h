#pragma once
// A slider of the control panel: its range and tick marks. Its value is the recipe's setting it is
// bound to, so the slider and the record of the terrain never disagree.
#include <functional>
#include <utility>

struct Slider {
    double minValue = 0.0;
    double maxValue = 1.0;
    int numberOfTickMarks = 0;

    // Binds the slider to a setting: reading and writing the slider's value read and write it.
    template <class Setting> void bind(Setting& setting) {
        read_ = [&setting] { return static_cast<double>(setting); };
        write_ = [&setting](double newValue) { setting = static_cast<Setting>(newValue); };
    }
    double doubleValue() const { return read_(); }
    float floatValue() const { return static_cast<float>(read_()); }
    int intValue() const { return static_cast<int>(read_()); }
    void setDoubleValue(double newValue) { write_(newValue); }
    void setIntValue(int newValue) { write_(newValue); }

  private:
    std::function<double()> read_;
    std::function<void(double)> write_;
};
