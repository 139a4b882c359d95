#include "host/DisplayVideo.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

bool ShowsNothing(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
           std::strcmp(driver, "evdev") == 0; // the dummy driver under another name
}

// Sends stderr to a scratch file while it lives, so that a driver that cannot start (Wayland
// without XDG_RUNTIME_DIR, say) does not add lines of its own to the one the viewer prints.
class HeldBackStderr {
  public:
    HeldBackStderr() : scratch_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
        std::fflush(stderr);
        if (scratch_ == nullptr || saved_ < 0 || dup2(fileno(scratch_.get()), STDERR_FILENO) < 0) {
            restore();
        }
    }
    ~HeldBackStderr() { restore(); }
    HeldBackStderr(const HeldBackStderr&) = delete;
    HeldBackStderr& operator=(const HeldBackStderr&) = delete;

    // Writes what was held back to the real stderr.
    void passOn() {
        restore();
        if (scratch_ == nullptr) {
            return;
        }
        std::rewind(scratch_.get());
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, scratch_.get())) > 0;) {
            std::fwrite(buffer, 1, n, stderr);
        }
    }

  private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> scratch_;
    int saved_;
};

// An X server that has just seen a client go can refuse the next connection for a moment, so a
// named display gets a few more tries, a second at most; with no display named there is nothing to
// wait for.
bool StartDriver(const char* driver) {
    const char* display = std::getenv("DISPLAY");
    const int tries = std::strcmp(driver, "x11") == 0 && display != nullptr && *display != '\0' ? 10 : 1;
    for (int attempt = 0; attempt < tries; ++attempt) {
        if (attempt > 0) {
            SDL_Delay(100);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string StartDisplayVideo() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen != nullptr && *chosen != '\0') {
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? "" : SDL_GetError();
    }
    std::string reasons;
    HeldBackStderr heldBack;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (ShowsNothing(driver)) {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (StartDriver(driver)) {
            heldBack.passOn();
            return "";
        }
        const std::string error = SDL_GetError();
        reasons += (reasons.empty() ? "" : "; ") +
                   (error.find(driver) == std::string::npos ? std::string(driver) + ": " + error : error);
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    return reasons.empty() ? "no video driver that shows windows" : reasons;
}
