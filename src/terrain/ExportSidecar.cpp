#include "terrain/ExportSidecar.h"

#include "terrain/AtomicFile.h"

#include <filesystem>
#include <fstream>

std::string SidecarPath(const std::string& exportPath) {
    return std::filesystem::path(exportPath).replace_extension(".json").string();
}

void WriteSidecarSection(const std::string& exportPath, const std::string& section,
                         const nlohmann::json& facts) {
    const std::string path = SidecarPath(exportPath);
    nlohmann::json sidecar = nlohmann::json::object();
    if (std::ifstream in(path); in) {
        // A file that is not one of ours (not an object) is replaced rather than merged.
        nlohmann::json existing = nlohmann::json::parse(in, nullptr, false);
        if (existing.is_object()) {
            sidecar = std::move(existing);
        }
    }
    sidecar[section] = facts;
    const std::string text = sidecar.dump(2) + "\n";
    AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}
