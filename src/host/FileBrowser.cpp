/*
 * Keeps a chooser's folder, listing, selection and message in step by sending each change of
 * folder through enter(), which replaces all four together. Opening an entry or a typed path ends
 * in enter() for a folder and in choose() for a file, which checks the file itself before its path
 * is returned. Saving takes a separate route that tests only the folder and the extension, since
 * the file need not exist yet. The offered types are held in lower case, so offers() folds only
 * the file's own extension.
 */
#include "host/FileBrowser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string LowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold. Bytes are folded singly, so multi-byte UTF-8 letters keep their case.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> LowerCase(std::vector<std::string> texts) {
    for (std::string& text : texts) {
        text = LowerCase(std::move(text));
    }
    return texts;
}

bool ComesBefore(const BrowserEntry& a, const BrowserEntry& b) {
    if (a.isFolder != b.isFolder) {
        return a.isFolder;
    }
    const std::string lowerA = LowerCase(a.name);
    const std::string lowerB = LowerCase(b.name);
    // Names that differ only in case fall back to byte order, "README" before "readme", so the
    // result does not depend on the order the directory was read in.
    return lowerA != lowerB ? lowerA < lowerB : a.name < b.name;
}

} // namespace

FileBrowser::FileBrowser(const fs::path& directory, std::vector<std::string> types)
    : types_(LowerCase(std::move(types))) {
    // types_ has to be set by now, because the listing is filtered through offers().
    enter(directory);
}

void FileBrowser::offer(std::vector<std::string> types) {
    types_ = LowerCase(std::move(types));
    enter(directory_);
}

std::string FileBrowser::location() const {
    if (selection_ && !entries_[*selection_].isFolder) {
        return (directory_ / entries_[*selection_].name).string();
    }
    return directory_.string();
}

void FileBrowser::select(size_t index) {
    // An index past the end leaves the old selection, so selection_ stays a valid index into
    // entries_.
    if (index < entries_.size()) {
        selection_ = index;
    }
}

void FileBrowser::moveSelection(int delta) {
    if (entries_.empty()) {
        return;
    }
    const long last = static_cast<long>(entries_.size()) - 1;
    // With nothing selected the move starts just outside the list: of 5 entries, delta 1 goes from
    // -1 to 0, and delta -1 from 5 to 4.
    const long from = selection_ ? static_cast<long>(*selection_) : (delta > 0 ? -1 : last + 1);
    selection_ = static_cast<size_t>(std::clamp(from + delta, 0L, last));
}

std::optional<std::string> FileBrowser::activate(size_t index) {
    if (index >= entries_.size()) {
        return std::nullopt;
    }
    const BrowserEntry entry = entries_[index];
    // Not entered like other folders, because goUp() also selects the folder that was left.
    if (entry.name == "..") {
        goUp();
        return std::nullopt;
    }
    if (entry.isFolder) {
        enter(directory_ / entry.name);
        return std::nullopt;
    }
    return choose(directory_ / entry.name);
}

std::optional<std::string> FileBrowser::activateSelection() {
    return selection_ ? activate(*selection_) : std::nullopt;
}

void FileBrowser::goUp() {
    if (directory_ == directory_.root_path()) {
        return;
    }
    // Read before enter() replaces directory_. Leaving "/home/user" selects "user" in "/home"; a
    // hidden folder is not listed, so leaving one selects nothing.
    const std::string cameFrom = directory_.filename().string();
    enter(directory_.parent_path());
    for (size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index].isFolder && entries_[index].name == cameFrom) {
            selection_ = index;
        }
    }
}

std::optional<std::string> FileBrowser::openPath(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const fs::path path = (directory_ / text).lexically_normal(); // an absolute text replaces the folder
    std::error_code error;
    if (fs::is_directory(path, error)) {
        enter(path);
        return std::nullopt;
    }
    return choose(path);
}

// The listing may be stale: what is chosen is looked at again through a descriptor, opened without
// blocking so that a FIFO put in a picture's place cannot hold the chooser (or its caller) up.
std::optional<std::string> FileBrowser::choose(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        message_ = errno == ENOENT
                       ? "No such file or folder: " + path.string()
                       : "The file " + path.string() + " cannot be opened: " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    const bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    ::close(descriptor);
    if (!regular) {
        message_ = "Not a regular file: " + path.string();
        return std::nullopt;
    }
    if (!offers(path)) {
        message_ = "Not a file of the offered types: " + path.string();
        return std::nullopt;
    }
    return path.string();
}

std::optional<std::string> FileBrowser::savePath(const std::string& name) {
    if (name.empty()) {
        message_ = "Type a name for the file.";
        return std::nullopt;
    }
    const fs::path path = (directory_ / name).lexically_normal();
    std::error_code error;
    if (fs::is_directory(path, error)) {
        enter(path);
        return std::nullopt;
    }
    // The name may contain folders: "new/a.png" is refused here when "new" does not exist.
    if (!fs::is_directory(path.parent_path(), error)) {
        message_ = "No such folder: " + path.parent_path().string();
        return std::nullopt;
    }
    if (!offers(path)) {
        std::string extensions;
        for (const std::string& type : types_) {
            // Types "png" and "jpg" give ".png, .jpg". The list cannot be empty here, as offers()
            // accepts every file when there are no types.
            extensions += (extensions.empty() ? "." : ", .") + type;
        }
        message_ = "The name must end in one of " + extensions + ": " + path.filename().string();
        return std::nullopt;
    }
    message_.clear();
    return path.string();
}

void FileBrowser::enter(const fs::path& directory) {
    std::error_code error;
    // Built in a local first, because directory can refer to directory_ itself, as it does when
    // offer() lists the folder again.
    fs::path absolute = fs::absolute(directory, error).lexically_normal();
    // With a trailing slash left on, the file name would be empty and goUp() would arrive at the
    // same folder.
    if (absolute.has_relative_path() && !absolute.has_filename()) {
        absolute = absolute.parent_path(); // "/home/user/" -> "/home/user"
    }
    directory_ = absolute;
    entries_.clear();
    message_.clear();
    selection_.reset();
    // Added before the folder is opened, so that an unreadable folder still has a way out.
    if (directory_ != directory_.root_path()) {
        entries_.push_back({"..", true});
    }
    fs::directory_iterator it(directory_, error);
    if (error) {
        message_ = "The folder " + directory_.string() + " cannot be read: " + error.message();
        return;
    }
    // On an error increment() turns the iterator into the end iterator, so the loop stops and the
    // entries read so far are kept.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(".")) {
            continue; // hidden, as file choosers do; still reachable by typing the path
        }
        std::error_code entryError;
        // Links are followed, so a link to a folder is listed as a folder, and a broken link is
        // left out.
        if (it->is_directory(entryError)) {
            entries_.push_back({name, true});
        } else if (it->is_regular_file(entryError) && offers(it->path())) {
            entries_.push_back({name, false});
        }
    }
    if (error) {
        message_ = "The folder " + directory_.string() + " could not be read completely: " + error.message();
    }
    // The parent entry stays out of the sort, or a folder such as "!old" would come before it.
    const auto firstEntry = entries_.begin() + (entries_.empty() || entries_.front().name != ".." ? 0 : 1);
    std::sort(firstEntry, entries_.end(), ComesBefore);
}

bool FileBrowser::offers(const fs::path& file) const {
    if (types_.empty()) {
        return true;
    }
    std::string extension = file.extension().string();
    if (extension.empty()) {
        return false;
    }
    // The dot is cut off before comparing: "photo.PNG" is looked up as "png", and "a.tar.gz" only
    // as "gz".
    return std::find(types_.begin(), types_.end(), LowerCase(extension.substr(1))) != types_.end();
}
