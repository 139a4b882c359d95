// The file chooser runs its own event loop: keys released while it is up must still reach the
// main loop, or a key held when the chooser opened would stay held in the view for good.
#include "PushedEvents.h"
#include "host/FileChooser.h"
#include "host/ImGuiLayer.h"
#include "host/SdlSurface.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A chooser on SDL's offscreen driver, with its window and ImGui.
class FileChooserKeys : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        surface = std::make_unique<SdlSurface>(WindowDescription{"chooser keys", 320, 240, 0});
        imgui = std::make_unique<ImGuiLayer>(surface->window(), surface->context());
        chooser = std::make_unique<FileChooser>(*surface, *imgui);
    }
    void TearDown() override {
        chooser.reset();
        imgui.reset();
        surface.reset();
        SDL_Quit();
    }

    std::unique_ptr<SdlSurface> surface;
    std::unique_ptr<ImGuiLayer> imgui;
    std::unique_ptr<FileChooser> chooser;
};

TEST_F(FileChooserKeys, KeyUpsSeenWhileOpenAreHandedBackToTheMainLoop) {
    for (SDL_Event event :
         {KeyEvent(SDL_KEYUP, SDLK_w), KeyEvent(SDL_KEYUP, SDLK_F5), KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE)}) {
        SDL_PushEvent(&event);
    }
    EXPECT_EQ(chooser->run(std::filesystem::temp_directory_path().string(), {"png"}), std::nullopt);
    std::vector<SDL_Keycode> released;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_KEYUP) {
            released.push_back(event.key.keysym.sym);
        }
    }
    EXPECT_EQ(released, (std::vector<SDL_Keycode>{SDLK_w, SDLK_F5}));
}

// Return pressed and released between two of the save dialog's frames, once the name field has the
// keys (after some idle frames): the dialog saves. Both events enter the queue at once, as a slow
// machine sees a quick tap; should the Return be lost, an Escape later ends the dialog unsaved.
Uint32 TapReturnThenEscape(Uint32, void* calls) {
    SDL_Event events[] = {KeyEvent(SDL_KEYDOWN, SDLK_RETURN), KeyEvent(SDL_KEYUP, SDLK_RETURN)};
    if ((*static_cast<int*>(calls))++ == 0) {
        SDL_PeepEvents(events, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        return 5000;
    }
    SDL_Event escape = KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    SDL_PushEvent(&escape);
    return 0;
}

TEST_F(FileChooserKeys, AReturnTappedBetweenTwoFramesSaves) {
    TemporaryFolder folder;
    int calls = 0;
    const SDL_TimerID timer = SDL_AddTimer(600, TapReturnThenEscape, &calls);
    EXPECT_EQ(chooser->runSave(folder.path().string(), "terrain.png", {"png"}), folder.file("terrain.png"));
    SDL_RemoveTimer(timer);
}

// A folder typed into the path field of the save dialog, then Return: the folder opens and nothing
// is saved yet (the Return once also saved under the suggested name at once). The events come after
// some idle frames, all at once; then either the Escape that cancels or a second Return, which
// saves in the opened folder.
struct PathFieldTaps {
    std::string folderName;
    SDL_Keycode then;
    int calls = 0;
};

Uint32 TypeFolderIntoPathField(Uint32, void* data) {
    auto& taps = *static_cast<PathFieldTaps*>(data);
    if (taps.calls++ == 0) {
        // The path field spans the dialog under its title; a click at its right puts the caret at the end.
        SDL_Event events[] = {DragEvent(300, 34),
                              ButtonEvent(SDL_MOUSEBUTTONDOWN, 300, 34),
                              ButtonEvent(SDL_MOUSEBUTTONUP, 300, 34),
                              TextEvent(("/" + taps.folderName).c_str()),
                              KeyEvent(SDL_KEYDOWN, SDLK_RETURN),
                              KeyEvent(SDL_KEYUP, SDLK_RETURN),
                              KeyEvent(SDL_KEYDOWN, taps.then),
                              KeyEvent(SDL_KEYUP, taps.then)};
        SDL_PeepEvents(events, 8, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        return 5000;
    }
    SDL_Event escape = KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE); // should the dialog still be open
    SDL_PushEvent(&escape);
    return 0;
}

TEST_F(FileChooserKeys, ReturnInThePathFieldOpensTheFolderTypedThere) {
    struct Case {
        SDL_Keycode then;
        bool saves;
    };
    for (const Case& c : {Case{SDLK_ESCAPE, false}, Case{SDLK_RETURN, true}}) {
        SCOPED_TRACE(c.saves);
        TemporaryFolder folder;
        std::filesystem::create_directory(folder.path() / "maps");
        PathFieldTaps taps{"maps", c.then};
        const SDL_TimerID timer = SDL_AddTimer(600, TypeFolderIntoPathField, &taps);
        const std::optional<std::string> saved =
            chooser->runSave(folder.path().string(), "terrain.png", {"png"});
        SDL_RemoveTimer(timer);
        EXPECT_EQ(saved,
                  c.saves ? std::optional((folder.path() / "maps" / "terrain.png").string()) : std::nullopt);
    }
}

// Keys that reach the save dialog after some idle frames, all at once; an Escape follows later
// should the dialog still be open.
struct SaveTaps {
    std::vector<SDL_Keycode> keys;
    int calls = 0;
};

Uint32 TapKeys(Uint32, void* data) {
    auto& taps = *static_cast<SaveTaps*>(data);
    if (taps.calls++ == 0) {
        for (SDL_Keycode key : taps.keys) {
            SDL_Event events[] = {KeyEvent(SDL_KEYDOWN, key), KeyEvent(SDL_KEYUP, key)};
            SDL_PeepEvents(events, 2, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        }
        return 5000;
    }
    SDL_Event escape = KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    SDL_PushEvent(&escape);
    return 0;
}

// A height map's masks are written beside it: an existing mask is replaced only after the same
// question as the chosen file. Return saves (or asks); in the question Escape goes back to the
// dialog, where the next Escape cancels, and Return replaces.
TEST_F(FileChooserKeys, SideFilesAreReplacedOnlyAfterTheQuestion) {
    struct Case {
        std::string existing; // a file in the folder before the dialog opens, if any
        std::vector<SDL_Keycode> keys;
        bool saves;
    };
    const std::vector<Case> cases = {
        {"", {SDLK_RETURN}, true},
        {"terrain-other.png", {SDLK_RETURN}, true},
        {"terrain.png", {SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE}, false},
        {"terrain-flow.png", {SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE}, false},
        {"terrain-deposition.png", {SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE}, false},
        {"terrain-flow.png", {SDLK_RETURN, SDLK_RETURN}, true},
    };
    const SideFiles masks = [](const std::string& path) {
        const std::string stem = path.substr(0, path.size() - std::string(".png").size());
        return std::vector<std::string>{stem + "-flow.png", stem + "-deposition.png"};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing + (c.saves ? " saves" : " cancels"));
        TemporaryFolder folder;
        if (!c.existing.empty()) {
            std::ofstream(folder.file(c.existing)) << "old";
        }
        SaveTaps taps{c.keys};
        const SDL_TimerID timer = SDL_AddTimer(600, TapKeys, &taps);
        const std::optional<std::string> saved =
            chooser->runSave(folder.path().string(), "terrain.png", {"png"}, masks);
        SDL_RemoveTimer(timer);
        EXPECT_EQ(saved, c.saves ? std::optional(folder.file("terrain.png")) : std::nullopt);
        // What the dialog left for the main loop (the key-ups) reaches ImGui as it would there.
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            imgui->processEvent(event);
        }
    }
}

// The caller's controls below the name field: while one of them has the keys, Backspace, Down and
// Return are its own and do not move the browser or save; a choice there that offers other types
// gives the name their extension, and Return in the name field saves under it.
TEST_F(FileChooserKeys, TheAccessorysControlsKeepTheirKeysAndMayOfferOtherTypes) {
    struct Case {
        bool fieldTakesKeys; // the accessory's text field takes the keyboard when it opens
        std::vector<SDL_Keycode> keys;
        std::optional<std::string> saved;
    };
    for (const Case& c : {Case{true, {SDLK_BACKSPACE, SDLK_DOWN, SDLK_RETURN}, std::nullopt},
                          Case{false, {SDLK_RETURN}, "terrain.r16"}}) {
        SCOPED_TRACE(c.fieldTakesKeys);
        TemporaryFolder folder;
        std::filesystem::create_directory(folder.path() / "maps");
        std::string lastPath; // where the dialog would save, as it asks for the side files
        const SideFiles sideFiles = [&lastPath](const std::string& path) {
            lastPath = path;
            return std::vector<std::string>{};
        };
        std::string text;
        bool focus = c.fieldTakesKeys;
        const SaveAccessory accessory = [&](std::vector<std::string>& types) {
            if (std::exchange(focus, false)) {
                ImGui::SetKeyboardFocusHere();
            }
            ImGui::InputText("##probe", &text);
            if (!c.fieldTakesKeys) {
                types = {"r16"};
            }
        };
        SaveTaps taps{c.keys};
        const SDL_TimerID timer = SDL_AddTimer(600, TapKeys, &taps);
        const std::optional<std::string> saved =
            chooser->runSave(folder.path().string(), "terrain.png", {"png"}, sideFiles, accessory);
        SDL_RemoveTimer(timer);
        EXPECT_EQ(saved, c.saved ? std::optional(folder.file(*c.saved)) : std::nullopt);
        EXPECT_EQ(std::filesystem::path(lastPath).parent_path(), folder.path());
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            imgui->processEvent(event);
        }
    }
}

} // namespace
