#include "app/SourcePictureChooser.h"

#include "engine/FatalError.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "image/PictureDecoding.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {
constexpr int kBuiltInPictureCount = 4;
const char* const kBuiltInPictures[kBuiltInPictureCount] = {"Mountains", "Island", "Canyon", "Hills"};
const char* const kOpenFileEntry = "Open Image File...";

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user != nullptr ? user->pw_dir : "/";
}
} // namespace

std::vector<std::string> SourcePictureChooser::popupTitles() {
    std::vector<std::string> titles(std::begin(kBuiltInPictures), std::end(kBuiltInPictures));
    titles.push_back(kOpenFileEntry);
    return titles;
}

SourcePicture SourcePictureChooser::chooseAcceptablePicture(PopUpButton& popup, std::string& path) const {
    for (;;) {
        bool builtIn = selectPath(popup, path);
        SourcePictureLoad result = LoadSourcePicture(path);
        if (result.picture) {
            return std::move(*result.picture);
        }
        const std::string& message = result.error;
        if (builtIn) {
            // Choosing the same entry again would fail the same way.
            FatalError("Error: the built-in picture %s can't be used: %s\n", path.c_str(), message.c_str());
        }
        CurrentPlatform().runAlert("Fractal Terrain", message, "OK");
    }
}

bool SourcePictureChooser::selectPath(PopUpButton& popup, std::string& path) const {
    if (popup.indexOfSelectedItem() >= kBuiltInPictureCount) {
        if (std::optional<std::string> chosen =
                CurrentPlatform().runOpenPanel(HomeDirectory(), PictureFileTypes())) {
            path = *chosen;
            return false;
        }
        popup.selectItemAtIndex(0);
    }
    std::string title = popup.titleOfSelectedItem();
    std::optional<std::string> resource = PathForResource(title, "png");
    if (!resource) {
        FatalError("Error: there is no built-in picture named: %s\n", title.c_str());
    }
    path = *resource;
    return true;
}
