// The floor of start-up: the viewer's window and GL context (same attributes, same fallback from
// multisampling) presenting one cleared frame, then a normal exit.
#include "host/GLWindow.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) {
        std::fprintf(stderr, "bare_sdl_frame: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!CreateGLWindow({"bare_sdl_frame", 1024, 700, 0}, window, context)) {
        std::fprintf(stderr, "bare_sdl_frame: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_ShowWindow(window);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
