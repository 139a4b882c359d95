#pragma once
// Starts SDL's video subsystem on a driver that shows windows to a person. Unless SDL_VIDEODRIVER
// names one, the drivers that need no display (offscreen, dummy) are never chosen: without them
// SDL would fall back to an invisible window, and the viewer would run unseen for good.
#include <string>

// Empty on success; else one line naming each driver tried and why it failed. What the drivers
// print while they are tried is held back and only passed on when one of them starts.
std::string StartDisplayVideo();
