#pragma once
// The range of one of the viewer's controls and the value it starts at; the command line takes the
// same ranges.

struct ControlRange {
    float min;
    float max;
    float start;
};
