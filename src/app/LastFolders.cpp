/*
 * Looks up the folder last used for each kind of file, with the platform's home directory as the
 * fallback.
 */
#include "app/LastFolders.h"

#include "engine/Platform.h"

#include <filesystem>

LastFolders& LastFolders::shared() {
    static LastFolders folders;
    return folders;
}

std::string LastFolders::folderFor(const std::string& kind) const {
    auto found = folders_.find(kind);
    return found != folders_.end() ? found->second : CurrentPlatform().homeDirectory();
}

void LastFolders::remember(const std::string& kind, const std::string& path) {
    // A bare file name has no parent, so the folder remembered before stays.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        folders_[kind] = folder.string();
    }
}
