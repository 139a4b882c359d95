#pragma once
// The recipes opened or saved last, newest first, at most kCount, kept in the settings folder as
// recent-recipes.json so that the next session offers them too. A list that cannot be read (missing,
// damaged, another program's) is taken as empty, never fatal; one that cannot be written stays as it
// was, with a warning in the log, while the session's list goes on.
#include <cstddef>
#include <string>
#include <vector>

class RecentRecipes {
  public:
    static constexpr size_t kCount = 8;

    // folder: the settings folder; empty keeps the list for the session only (tests, unattended runs).
    explicit RecentRecipes(std::string folder = "");

    const std::vector<std::string>& paths() const { return paths_; }
    // path becomes the newest entry (once, as an absolute path); the oldest beyond kCount go.
    void add(const std::string& path);
    // The file the list is kept in; empty without a folder.
    std::string filePath() const;

  private:
    void load();
    void save() const;

    std::string folder_;
    std::vector<std::string> paths_;
};
