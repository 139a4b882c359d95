#pragma once
// A tooltip for the last item that appears only once the pointer has rested on the item for a
// moment, so that moving down the panel does not cover the next control with it at once.
void DelayedTooltip(const char* text);
