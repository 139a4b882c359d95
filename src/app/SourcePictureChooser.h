#pragma once
// The choice of the terrain's source picture: a built-in resource picture or a file the user
// picks, asked again with an alert until one passes every test.
#include "app/PopUpButton.h"
#include "terrain/SourcePicture.h"
#include "terrain/TerrainRecipe.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

class SourcePictureChooser {
  public:
    // The popup's entries: the built-in pictures, then the entry that opens a file.
    static std::vector<std::string> popupTitles();

    // The built-in pictures' titles.
    static std::span<const std::string> builtInTitles();
    // Whether the popup's entry at index is a built-in picture (not the file entry).
    static bool isBuiltInEntry(int index);
    // The popup entry of the built-in picture titled picture. A title always names the built-in
    // picture, whatever the working directory holds; a file of that name is "./Mountains".
    static std::optional<int> builtInEntryNamed(const std::string& picture);
    // How a recipe names the picture given on the command line: a built-in title, or the file's
    // absolute path (its digest is recorded once it is read).
    static RecipePicture recipePictureNamed(const std::string& picture);
    // Where a recipe's picture is read from: the built-in picture's resource, or the file.
    static std::string pathOf(const RecipePicture& picture);

    // Runs the choice loop for the popup's entry; path ends as the accepted picture's path.
    SourcePicture chooseAcceptablePicture(PopUpButton& popup, std::string& path) const;
    // The picture named at start (the command line) instead of the popup's entry: a built-in
    // picture's title selects its entry; a file goes through the same tests, and a refused one shows
    // its alert, after which the popup falls back to entry 0 as after a cancelled file choice.
    SourcePicture chooseStartPicture(PopUpButton& popup, std::string& path, const std::string& picture) const;

    // The alert for a refused user picture; its cause, which the alert's text leaves out, goes to the log.
    static void alertRefused(const std::string& path, const SourcePictureLoad& load);

  private:
    // Sets path from the popup; true for a built-in picture.
    bool selectPath(PopUpButton& popup, std::string& path) const;
};
