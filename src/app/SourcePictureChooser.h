#pragma once
// The choice of the terrain's source picture: a built-in resource picture or a file the user
// picks, asked again with an alert until one passes every test.
#include "app/PopUpButton.h"
#include "terrain/SourcePicture.h"

#include <string>
#include <vector>

class SourcePictureChooser {
  public:
    // The popup's entries: the built-in pictures, then the entry that opens a file.
    static std::vector<std::string> popupTitles();

    // Runs the choice loop for the popup's entry; path ends as the accepted picture's path.
    SourcePicture chooseAcceptablePicture(PopUpButton& popup, std::string& path) const;

  private:
    // Sets path from the popup; true for a built-in picture.
    bool selectPath(PopUpButton& popup, std::string& path) const;
};
