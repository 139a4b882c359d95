#pragma once
// What the file chooser shows and does, without any drawing: the current folder's entries
// (folders first, then the files of the offered types), the selection, and the ways to move on.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct BrowserEntry {
    std::string name; // ".." stands for the parent folder
    bool isFolder = false;
};

class FileBrowser {
  public:
    // types: extensions without the dot, matched case-insensitively; empty offers every file.
    FileBrowser(const std::filesystem::path& directory, std::vector<std::string> types);

    const std::filesystem::path& directory() const { return directory_; }
    const std::vector<BrowserEntry>& entries() const { return entries_; }
    // Why the folder or a typed path could not be used; empty when all is well.
    const std::string& message() const { return message_; }
    std::optional<size_t> selection() const { return selection_; }
    // The folder, or the selected file's full path: what the path field shows.
    std::string location() const;

    void select(size_t index);
    // Moves the selection by delta entries, stopping at the first and last.
    void moveSelection(int delta);
    // Enters a folder entry; for a file entry returns its path if it still opens as a regular file
    // of the offered types.
    std::optional<std::string> activate(size_t index);
    std::optional<std::string> activateSelection();
    void goUp();
    // Offers these types from now on, in the same folder: the entries are listed again.
    void offer(std::vector<std::string> types);
    // A typed path, relative to the current folder unless absolute: a folder is entered, a file of
    // the offered types is returned, anything else leaves a message.
    std::optional<std::string> openPath(const std::string& text);
    // A typed name to save under, relative to the current folder unless absolute: a folder is
    // entered; a name in an existing folder with one of the offered types is returned, whether or not
    // the file exists; anything else leaves a message.
    std::optional<std::string> savePath(const std::string& name);

  private:
    void enter(const std::filesystem::path& directory);
    bool offers(const std::filesystem::path& file) const;
    // The path when it opens as a regular file of the offered types; otherwise a message.
    std::optional<std::string> choose(const std::filesystem::path& path);

    std::vector<std::string> types_;
    std::filesystem::path directory_;
    std::vector<BrowserEntry> entries_;
    std::string message_;
    std::optional<size_t> selection_;
};
