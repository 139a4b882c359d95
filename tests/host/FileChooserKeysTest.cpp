// The file chooser runs its own event loop: keys released while it is up must still reach the
// main loop, or a key held when the chooser opened would stay held in the view for good.
#include "PushedEvents.h"
#include "host/FileChooser.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

TEST(FileChooserKeys, KeyUpsSeenWhileOpenAreHandedBackToTheMainLoop) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
    {
        SdlSurface surface(WindowDescription{"chooser keys", 320, 240, 0});
        ImGuiLayer imgui(surface.window(), surface.context());
        FileChooser chooser(surface, imgui);
        for (SDL_Event event : {KeyEvent(SDL_KEYUP, SDLK_w), KeyEvent(SDL_KEYUP, SDLK_F5),
                                KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}) {
            SDL_PushEvent(&event);
        }
        EXPECT_EQ(chooser.run(std::filesystem::temp_directory_path().string(), {"png"}), std::nullopt);
        std::vector<SDL_Keycode> released;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_KEYUP) {
                released.push_back(event.key.keysym.sym);
            }
        }
        EXPECT_EQ(released, (std::vector<SDL_Keycode>{SDLK_w, SDLK_F5}));
    }
    SDL_Quit();
}

} // namespace
