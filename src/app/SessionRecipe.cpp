/*
 * Holds one session file per settings folder, guarded by a lock on a second file beside it. The
 * open descriptor in lock_ doubles as the sign that this viewer owns the session: while it is -1,
 * keep() and finish() do nothing. claim() has to run before the first keep(), because it reads the
 * file that keep() overwrites.
 */
#include "app/SessionRecipe.h"

#include "app/Options.h"
#include "engine/Platform.h"
#include "terrain/ExportError.h"
#include "terrain/RecipeFile.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

SessionRecipe::SessionRecipe(std::string folder) : folder_(std::move(folder)) {}

SessionRecipe::~SessionRecipe() {
    if (lock_ >= 0) {
        close(lock_); // lets the lock go; the recipe stays for the next start unless finish() ran
    }
}

std::string SessionRecipe::filePath() const {
    return (std::filesystem::path(folder_) / "session.json").string();
}

bool SessionRecipe::claim(std::span<const std::string> builtInPictures) {
    if (folder_.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    const std::string lockPath = (std::filesystem::path(folder_) / "session.lock").string();
    // O_CLOEXEC keeps a program started by the viewer from inheriting the descriptor, which would
    // hold the lock after the viewer has closed it. O_NOFOLLOW makes the open fail if session.lock
    // is a symbolic link.
    lock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // LOCK_NB fails at once when the lock is held, so a second viewer starts without waiting for
    // the first.
    if (lock_ < 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (lock_ >= 0) {
            close(lock_);
            lock_ = -1;
        }
        return false;
    }
    if (std::filesystem::exists(filePath(), error)) {
        RecipeRead read = ReadRecipeFile(filePath(), builtInPictures);
        if (!read.recipe) {
            LogMessage("Warning: the last session's recipe is not offered: %s", read.error.c_str());
        }
        leftBehind_ = std::move(read.recipe);
    }
    return true;
}

void SessionRecipe::keep(const TerrainRecipe& recipe) {
    if (lock_ < 0 || kept_ == recipe) {
        return;
    }
    try {
        WriteRecipeFile(filePath(), recipe);
        kept_ = recipe;
    } catch (const ExportError& error) {
        LogMessage("Warning: the session's recipe was not kept: %s", error.what());
        kept_ = recipe; // one warning, not one a frame
    }
}

void SessionRecipe::finish() {
    if (lock_ < 0) {
        return;
    }
    std::error_code error;
    std::filesystem::remove(filePath(), error);
    // Forgetting the last recipe lets a later keep() of the same one write the file again.
    kept_.reset();
}

bool WritesSettings(const Options& options) {
    return !options.unattended && options.panelLayoutPath.empty();
}

bool KeepsSession(const Options& options) {
    const bool namesTerrain =
        options.recipeFile || options.picture || options.openHeightMap || options.hasElevation();
    return WritesSettings(options) && !namesTerrain;
}
