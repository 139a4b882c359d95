#pragma once
// The JSON file beside an export ("terrain.png" gets "terrain.json") holding what another program
// needs to use the export: an engine's placement, a simplified mesh's error, a georeference. Each
// kind of fact is a section of one object; writing a section keeps the others the file holds, so a
// height map and a mesh exported under one name share the file. Written through AtomicFile.
#include <nlohmann/json.hpp>

#include <string>

std::string SidecarPath(const std::string& exportPath);
void WriteSidecarSection(const std::string& exportPath, const std::string& section,
                         const nlohmann::json& facts);
