#pragma once
// The viewer's hidden, resizable window with its OpenGL 2.1 compatibility context:
// double-buffered, 24-bit depth, 4x multisampling where the driver offers it, else none.
#include "host/WindowDescription.h"

#include <SDL.h>

// False, with the reason in SDL_GetError(), when neither variant could be made.
bool CreateGLWindow(const WindowDescription& description, SDL_Window*& window, SDL_GLContext& context);
