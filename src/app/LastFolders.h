#pragma once
// The folder each kind of file was last chosen in (a picture, a height map, a mesh, a screenshot),
// so the open and save panels start where the user was, not in the home folder each time. Kept
// for the session only; the home folder until a file of that kind was chosen.
#include <map>
#include <string>

class LastFolders {
  public:
    // The one the viewer's panels share.
    static LastFolders& shared();

    // Where the panel for this kind starts.
    std::string folderFor(const std::string& kind) const;
    // The panel for this kind chose path (accepted or not: the user went there).
    void remember(const std::string& kind, const std::string& path);
    // Back to the home folder for every kind, as at start.
    void forgetAll() { folders_.clear(); }

  private:
    std::map<std::string, std::string> folders_;
};
