#pragma once
// Lookup of the application's resources by name and type, and the settings file among them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Path of the resource "name.type" when such a regular file exists.
std::optional<std::string> PathForResource(const std::string& name, const std::string& type);
// Whole contents of a file, or nothing when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);
// Contents of the resource "name.type" as text, or nothing when it is absent or unreadable.
std::optional<std::string> ReadResourceText(const std::string& name, const std::string& type);
// Value of a "Key = Value" line of the settings file "Info.settings" among the resources.
std::optional<std::string> InfoSetting(const std::string& key);
// Why the settings file cannot be trusted (missing, unreadable, a line neither blank, a comment nor
// "Key = Value", no setting at all: cut short), as the end of a fatal message; nothing when whole.
std::optional<std::string> InfoSettingsFault();

// Where a host finds its resources: the configured folder when there is one (HILLSCAPE_RESOURCES),
// else resources/ beside the executable (build tree), else ../share/hillscape beside it (installed tree).
std::filesystem::path LocateResourceDirectory(const std::filesystem::path& executable,
                                              const std::string& configured);
