#pragma once
// A slider of the control panel as plain state: range, value and tick marks.
struct Slider {
    double minValue = 0.0;
    double maxValue = 1.0;
    double value = 0.0;
    int numberOfTickMarks = 0;

    float floatValue() const { return static_cast<float>(value); }
    int intValue() const { return static_cast<int>(value); }
    void setIntValue(int newValue) { value = newValue; }
};
