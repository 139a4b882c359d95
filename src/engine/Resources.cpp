/*
 * Turns a resource name and type into a path under the platform's resource directory, reads files
 * whole, and interprets Info.settings as "Key = Value" lines. A text read goes from name to path
 * to bytes to string, and a failure at any stage comes back as an empty optional. Settings are
 * read from disk again on each call, so no state is kept here. InfoSettingsFault is the strict
 * reader that reports the first bad line, while InfoSetting passes over lines it can't use.
 */
#include "engine/Resources.h"

#include "engine/Platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

std::optional<std::string> PathForResource(const std::string& name, const std::string& type) {
    std::filesystem::path path = CurrentPlatform().resourceDirectory() / (name + "." + type);
    std::error_code error;
    // The error_code overload makes a failed status query count as "no such file" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path.string();
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
    // The unique_ptr closes the file on every return path and doesn't call fclose when fopen gave
    // null.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return std::nullopt;
    }
    long length = std::ftell(file.get());
    // A negative length has to be caught before the cast to size_t below, which would turn it into
    // a huge allocation.
    if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // A short read gives nothing rather than partial contents. An empty file passes as 0 == 0 and
    // gives an empty vector, which differs from nullopt.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadResourceText(const std::string& name, const std::string& type) {
    std::optional<std::string> path = PathForResource(name, type);
    if (!path) {
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(*path);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

namespace {
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank character exists at this point, so the backward search can't fail. For " a b\r"
    // first is 1 and the last is 3, so three characters, "a b", remain. Counting \r as a blank
    // lets files with CRLF line ends parse.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsComment(const std::string& line) {
    const std::string trimmed = Trimmed(line);
    return trimmed.empty() || trimmed.starts_with('#');
}

bool IsSettingKey(const std::string& key) {
    // The lambda takes unsigned char because std::isalnum is undefined for negative values, which
    // a plain char above 0x7f can have.
    return !key.empty() && std::all_of(key.begin(), key.end(),
                                       [](unsigned char c) { return (std::isalnum(c) != 0) || c == '_'; });
}
} // namespace

std::optional<std::string> InfoSettingsFault() {
    std::optional<std::string> text = ReadResourceText("Info", "settings");
    if (!text) {
        return "can't read the settings resource Info.settings";
    }
    std::istringstream lines(*text);
    std::string line;
    bool anySetting = false;
    // The number also advances over skipped lines, so it matches the line as an editor counts it,
    // from 1.
    for (int number = 1; std::getline(lines, line); ++number) {
        if (IsComment(line)) {
            continue;
        }
        const size_t equals = line.find('=');
        // Only the part before the first '=' is checked, so a value may be empty or hold further
        // '=' signs.
        if (equals == std::string::npos || !IsSettingKey(Trimmed(line.substr(0, equals)))) {
            return "the settings resource Info.settings is damaged: line " + std::to_string(number) +
                   " is not \"Key = Value\"";
        }
        anySetting = true;
    }
    if (!anySetting) {
        return "the settings resource Info.settings is damaged: it holds no setting";
    }
    return std::nullopt;
}

std::optional<std::string> InfoSetting(const std::string& key) {
    std::optional<std::string> path = PathForResource("Info", "settings");
    if (!path) {
        return std::nullopt;
    }
    std::ifstream settings(*path);
    std::string line;
    while (std::getline(settings, line)) {
        size_t equals = line.find('=');
        if (IsComment(line) || equals == std::string::npos) {
            continue;
        }
        // The first matching line wins and later duplicates are ignored. "Key =" gives an empty
        // string, not nullopt, so callers can tell an empty value from an absent key.
        if (Trimmed(line.substr(0, equals)) == key) {
            return Trimmed(line.substr(equals + 1));
        }
    }
    return std::nullopt;
}

std::filesystem::path LocateResourceDirectory(const std::filesystem::path& executable,
                                              const std::string& configured) {
    if (!configured.empty()) {
        return configured;
    }
    std::error_code error;
    // Made absolute first, so a later change of working directory doesn't move the result.
    std::filesystem::path folder = std::filesystem::absolute(executable, error).parent_path();
    if (std::filesystem::is_directory(folder / "resources", error)) {
        return folder / "resources";
    }
    // Returned without checking that it exists; a missing folder shows only when a resource lookup
    // fails.
    return folder / ".." / "share" / "hillscape";
}
