#pragma once
// Exports chosen by the file's extension (any letter case), from one table of formats: a height map
// as .png (16-bit), .r16, .tif / .tiff or .exr (32-bit float), the raised terrain as .glb or .stl.
// The save panel's types, the command line's checks and --help are read from the table, so a format
// is one entry and one writer. Failures, an unknown extension among them, throw ExportError naming
// the file.
#include "terrain/HeightMapView.h"
#include "terrain/MeshSettings.h"

#include <string>
#include <vector>

enum class ExportKind { heightMap, mesh };

struct ExportFormat {
    std::vector<std::string> extensions; // lower case, with the dot; the first is the usual one
    ExportKind kind;
    // A height map's writer is handed the mesh settings too and leaves them alone.
    void (*write)(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
    std::string description; // for --help: "16-bit greyscale PNG"
    // Of the samples in the file, for the recipe beside an export; empty when the writer does not say.
    std::string byteOrder = {};
};

// The built-in formats, then any registered since, in that order.
const std::vector<ExportFormat>& ExportFormats();
// Adds a format to the table (before main, from a static initialiser); true, for that initialiser.
bool RegisterExportFormat(ExportFormat format);

// The format of this kind the path's extension names; nullptr when none does.
const ExportFormat* ExportFormatForPath(const std::string& path, ExportKind kind);
// Every extension of the kind without its dot ("png", "r16", ...), for a save panel's types.
std::vector<std::string> ExportTypes(ExportKind kind);
// ".png, .r16, .tif, .tiff or .exr": what to tell a user whose file has none of them.
std::string ExportExtensionList(ExportKind kind);
// ".png (16-bit greyscale PNG), ...": for --help.
std::string ExportFormatHelp(ExportKind kind);

void ExportHeightMap(const std::string& path, const HeightMapView& map);
void ExportMesh(const std::string& path, const HeightMapView& map, const MeshSettings& settings);
