/*
 * Creates the window and its context as a pair, first with 4 samples and then, if either step
 * fails, again with none.
 */
#include "host/GLWindow.h"

namespace {
bool CreateWindowAndContext(int samples, const WindowDescription& description, SDL_Window*& window,
                            SDL_GLContext& context) {
    // SDL reads these attributes while creating the window and context, so they must all be set
    // before SDL_CreateWindow.
    SDL_GL_ResetAttributes(); // leaves the profile mask at 0: a compatibility context
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    window = SDL_CreateWindow(description.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              description.width, description.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        // Cleared so that the caller is not left with a pointer to the destroyed window.
        window = nullptr;
        return false;
    }
    return true;
}

} // namespace

bool CreateGLWindow(const WindowDescription& description, SDL_Window*& window, SDL_GLContext& context) {
    // The second attempt runs only when the first returned false.
    return CreateWindowAndContext(4, description, window, context) ||
           CreateWindowAndContext(0, description, window, context);
}
