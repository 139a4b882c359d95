#include "terrain/ExportSidecar.h"

#include "terrain/AtomicFile.h"
#include "terrain/AtomicFileSet.h"

#include "image/RegularFile.h"

#include <filesystem>

namespace {
// Far more than the sections of any export.
constexpr size_t kLargestSidecar = size_t{1} << 20;
} // namespace

std::string SidecarPath(const std::string& exportPath) {
    return std::filesystem::path(exportPath).replace_extension(".json").string();
}

void WriteSidecarSection(const std::string& exportPath, const std::string& section,
                         const nlohmann::json& facts) {
    const std::string path = SidecarPath(exportPath);
    nlohmann::json sidecar = nlohmann::json::object();
    // Within a set, an earlier section of this export is in the set's temporary, not yet in the file.
    const AtomicFileSet* set = AtomicFileSet::current();
    const std::string pending = set != nullptr ? set->pendingFor(path) : std::string();
    // Read as a user's file is (no FIFO holds the export up); a file that is not one of ours (not an
    // object, or longer than any sidecar) is replaced rather than merged.
    if (const RegularFileRead in = ReadRegularFile(pending.empty() ? path : pending, kLargestSidecar);
        in.bytes && !in.longerThanLimit) {
        nlohmann::json existing = nlohmann::json::parse(in.bytes->begin(), in.bytes->end(), nullptr, false);
        if (existing.is_object()) {
            sidecar = std::move(existing);
        }
    }
    sidecar[section] = facts;
    // A path that is not UTF-8 (a file name in another encoding) is written with U+FFFD in place.
    const std::string text = sidecar.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}
