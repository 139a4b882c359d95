/*
 * Keeps a short list of paths in memory and mirrors it to a JSON file. The constructor loads the
 * file once; after that each add reorders the list and writes it whole. With an empty folder both
 * load and save return at once, so only the list in memory remains.
 */
#include "app/RecentRecipes.h"

#include "engine/Platform.h"
#include "image/RegularFile.h"
#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {
// Eight paths take a few kilobytes; anything much longer is no list of ours.
constexpr size_t kLargestListBytes = 1 << 20;
// save writes this number and load accepts no other, so raising it makes lists already on disk be
// ignored.
constexpr int kListVersion = 1;
} // namespace

RecentRecipes::RecentRecipes(std::string folder) : folder_(std::move(folder)) {
    load();
}

std::string RecentRecipes::filePath() const {
    return folder_.empty() ? std::string()
                           : (std::filesystem::path(folder_) / "recent-recipes.json").string();
}

void RecentRecipes::add(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If no absolute path can be had, the path is kept as given. Normalising makes "a/../b.json"
    // and "b.json" one entry. The string is a copy, so path may refer to an element of paths_
    // itself.
    const std::string entry = error ? path : absolute.lexically_normal().string();
    // Erasing first moves a known path to the front instead of listing it twice. With eight
    // entries, a new path makes nine and the last one is dropped.
    std::erase(paths_, entry);
    paths_.insert(paths_.begin(), entry);
    if (paths_.size() > kCount) {
        paths_.resize(kCount);
    }
    save();
}

void RecentRecipes::load() {
    if (folder_.empty()) {
        return;
    }
    const RegularFileRead read = ReadRegularFile(filePath(), kLargestListBytes);
    if (!read.bytes || read.longerThanLimit) {
        return;
    }
    // With exceptions turned off, damaged text gives a discarded value, which fails the is_object
    // test below.
    const nlohmann::json list = nlohmann::json::parse(read.bytes->begin(), read.bytes->end(), nullptr, false);
    if (!list.is_object() || list.value("version", 0) != kListVersion || !list.contains("recipes") ||
        !list["recipes"].is_array()) {
        return;
    }
    std::vector<std::string> paths;
    for (const nlohmann::json& entry : list["recipes"]) {
        if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) {
            return; // one bad entry makes the whole list doubtful
        }
        const std::string& path = entry.get_ref<const std::string&>();
        // Repeats and entries past kCount are passed over, but the loop goes on, so later entries
        // are still checked.
        if (std::find(paths.begin(), paths.end(), path) == paths.end() && paths.size() < kCount) {
            paths.push_back(path);
        }
    }
    // Assigned only once every entry has passed, so an early return leaves paths_ as it was.
    paths_ = std::move(paths);
}

void RecentRecipes::save() const {
    if (folder_.empty()) {
        return;
    }
    nlohmann::json list = {{"version", kListVersion}, {"recipes", paths_}};
    // A path that is not UTF-8 is written with replacement characters rather than failing the dump.
    const std::string text = list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    try {
        std::error_code error;
        // The error code keeps this call from throwing a filesystem error; its value is not looked
        // at.
        std::filesystem::create_directories(folder_, error);
        AtomicFile file(filePath());
        file.write(text.data(), text.size());
        file.commit();
    } catch (const ExportError& error) {
        LogMessage("Warning: the recent recipes were not kept: %s", error.what());
    }
}
