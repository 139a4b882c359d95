/*
 * Turns a popup entry or a name from the command line into a decoded picture and the path it came
 * from. The popup's index drives the choice: entries below kBuiltInPictureCount are resources, and
 * the one after them opens the file panel. Both public choosers end in a picture that loaded,
 * since a refused file leads to another round and a built-in picture that fails ends the program.
 * Recipes store a title or a path, which pathOf() turns back into something to read.
 */
#include "app/SourcePictureChooser.h"

#include "app/LastFolders.h"
#include "engine/FatalError.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/StringFormat.h"
#include "image/PictureDecoding.h"

#include <filesystem>

namespace {
constexpr int kBuiltInPictureCount = 4;
const char* const kBuiltInPictures[kBuiltInPictureCount] = {"Mountains", "Island", "Canyon", "Hills"};
const char* const kOpenFileEntry = "Open Image File...";

} // namespace

std::vector<std::string> SourcePictureChooser::popupTitles() {
    std::vector<std::string> titles(std::begin(kBuiltInPictures), std::end(kBuiltInPictures));
    titles.push_back(kOpenFileEntry);
    return titles;
}

std::span<const std::string> SourcePictureChooser::builtInTitles() {
    // Static, because the returned span only points at these strings and must outlive the call.
    static const std::vector<std::string> titles(std::begin(kBuiltInPictures), std::end(kBuiltInPictures));
    return titles;
}

bool SourcePictureChooser::isBuiltInEntry(int index) {
    return index >= 0 && index < kBuiltInPictureCount;
}

std::optional<int> SourcePictureChooser::builtInEntryNamed(const std::string& picture) {
    for (int entry = 0; entry < kBuiltInPictureCount; ++entry) {
        if (picture == kBuiltInPictures[entry]) {
            return entry;
        }
    }
    return std::nullopt;
}

RecipePicture SourcePictureChooser::recipePictureNamed(const std::string& picture) {
    if (builtInEntryNamed(picture)) {
        return {picture, "", ""};
    }
    std::error_code error;
    // An absolute path still finds the file when the recipe is opened from another working
    // directory. The normalising works on the text alone: "/maps/old/../a.png" becomes
    // "/maps/a.png". If the working directory can't be had, the name stays as given.
    const std::filesystem::path absolute = std::filesystem::absolute(picture, error);
    return {"", error ? picture : absolute.lexically_normal().string(), ""};
}

std::string SourcePictureChooser::pathOf(const RecipePicture& picture) {
    if (picture.builtIn.empty()) {
        return picture.path;
    }
    // Without such a resource the bare title is returned, so the caller gets a name to report and
    // not an empty path.
    return PathForResource(picture.builtIn, "png").value_or(picture.builtIn);
}

SourcePicture SourcePictureChooser::chooseStartPicture(PopUpButton& popup, std::string& path,
                                                       const std::string& picture) const {
    if (std::optional<int> entry = builtInEntryNamed(picture)) {
        popup.selectItemAtIndex(*entry);
        return chooseAcceptablePicture(popup, path);
    }
    SourcePictureLoad result = LoadSourcePicture(picture);
    if (result.picture) {
        path = picture;
        // The built-in pictures take indices 0 to 3, so index 4 is the file entry.
        popup.selectItemAtIndex(kBuiltInPictureCount); // as when the file was chosen in the popup
        return std::move(*result.picture);
    }
    alertRefused(picture, result);
    popup.selectItemAtIndex(0);
    return chooseAcceptablePicture(popup, path);
}

// The popup carries the state from one round to the next. After a refused file it still stands on
// the file entry, so selectPath() opens the panel again; cancelling there moves it to entry 0, and
// the loop then ends with that picture or a fatal error.
SourcePicture SourcePictureChooser::chooseAcceptablePicture(PopUpButton& popup, std::string& path) const {
    for (;;) {
        bool builtIn = selectPath(popup, path);
        SourcePictureLoad result = LoadSourcePicture(path);
        if (result.picture) {
            return std::move(*result.picture);
        }
        if (builtIn) {
            // Choosing the same entry again would fail the same way.
            FatalError("Error: the built-in picture %s can't be used: %s\n", path.c_str(),
                       RefusalWithCause(result).c_str());
        }
        alertRefused(path, result);
    }
}

void SourcePictureChooser::alertRefused(const std::string& path, const SourcePictureLoad& load) {
    if (!load.cause.empty()) {
        LogMessage("%s: %s", PrintableName(path).c_str(), RefusalWithCause(load).c_str());
    }
    CurrentPlatform().runAlert("Fractal Terrain", load.error, "OK");
}

bool SourcePictureChooser::selectPath(PopUpButton& popup, std::string& path) const {
    if (popup.indexOfSelectedItem() >= kBuiltInPictureCount) {
        // After a refused picture the panel opens again where the user was.
        LastFolders& folders = LastFolders::shared();
        if (std::optional<std::string> chosen =
                CurrentPlatform().runOpenPanel(folders.folderFor("picture"), PictureFileTypes())) {
            // Remembered before the picture is tested, so a refused file's folder counts too.
            folders.remember("picture", *chosen);
            path = *chosen;
            return false;
        }
        // A cancelled panel falls through to the code below, which reads the title of entry 0.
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
