/*
 * Picks an export's writer by extension and kind from a single table, which the lookups and help
 * texts read too. ExportHeightMap and ExportMesh both end in Export, which finds the format,
 * checks the heights and only then calls the writer, so a refused export never reaches one.
 */
#include "terrain/TerrainExport.h"

#include "terrain/ExportError.h"
#include "terrain/ExrExport.h"
#include "terrain/GlbExport.h"
#include "terrain/HeightMapExport.h"
#include "terrain/StlExport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace {

// Adapts a writer that takes no mesh settings to the table's signature. The writer is a template
// argument, so each instance is a plain function whose address fits ExportFormat::write.
template <void (*write)(const std::string&, const HeightMapView&)>
void HeightMapOnly(const std::string& path, const HeightMapView& map, const MeshSettings&) {
    write(path, map);
}

// A static inside the function is built on the first call, so a static initialiser elsewhere can
// register a format whatever the order in which files are initialised.
std::vector<ExportFormat>& Table() {
    static std::vector<ExportFormat> formats = {
        {{".png"},
         ExportKind::heightMap,
         HeightMapOnly<WriteHeightMapPng>,
         "16-bit greyscale PNG",
         "big-endian"},
        {{".r16"},
         ExportKind::heightMap,
         HeightMapOnly<WriteHeightMapR16>,
         "raw 16-bit little-endian",
         "little-endian"},
        {{".tif", ".tiff"},
         ExportKind::heightMap,
         HeightMapOnly<WriteHeightMapTiff>,
         "32-bit float TIFF",
         "little-endian"},
        {{".exr"},
         ExportKind::heightMap,
         HeightMapOnly<WriteHeightMapExr>,
         "32-bit float OpenEXR",
         "little-endian"},
        {{".glb"}, ExportKind::mesh, WriteTerrainGlb, "glTF binary", "little-endian"},
        {{".stl"}, ExportKind::mesh, WriteTerrainStl, "closed solid in binary STL", "little-endian"},
    };
    return formats;
}

std::string LowerCaseExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // tolower is undefined for negative values other than EOF, hence the unsigned char. "Hill.PNG"
    // gives ".png"; a file named just ".png" has no extension for std::filesystem, so it gives an
    // empty string.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::vector<std::string> Extensions(ExportKind kind) {
    std::vector<std::string> extensions;
    for (const ExportFormat& format : ExportFormats()) {
        if (format.kind == kind) {
            extensions.insert(extensions.end(), format.extensions.begin(), format.extensions.end());
        }
    }
    return extensions;
}

std::string Joined(const std::vector<std::string>& items, const char* separator, const char* last) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // The last separator goes before the final item only: a, b and c with ", " and " or "
        // become "a, b or c". A single item gets no separator.
        text += (i == 0 ? "" : i + 1 == items.size() ? last : separator) + items[i];
    }
    return text;
}

void Export(const std::string& path, ExportKind kind, const HeightMapView& map,
            const MeshSettings& settings) {
    const ExportFormat* format = ExportFormatForPath(path, kind);
    if (format == nullptr) {
        throw ExportError("Can't write " + path + ": the file name must end in " + ExportExtensionList(kind));
    }
    // Nothing an export writes may be a NaN or an infinity: readers choke on them or worse.
    if (!std::all_of(map.samples.begin(), map.samples.end(),
                     [](float sample) { return std::isfinite(sample); })) {
        throw ExportError("Can't write " + path + ": the heights are not all finite numbers");
    }
    format->write(path, map, settings);
}

} // namespace

const std::vector<ExportFormat>& ExportFormats() {
    return Table();
}

bool RegisterExportFormat(ExportFormat format) {
    // Growing the vector may move its entries, so a pointer from ExportFormatForPath must not be
    // held across a registration.
    Table().push_back(std::move(format));
    return true;
}

const ExportFormat* ExportFormatForPath(const std::string& path, ExportKind kind) {
    const std::string extension = LowerCaseExtension(path);
    for (const ExportFormat& format : ExportFormats()) {
        // The first match wins, so a format registered later can't replace an earlier one of the
        // same kind and extension.
        if (format.kind == kind && std::find(format.extensions.begin(), format.extensions.end(), extension) !=
                                       format.extensions.end()) {
            return &format;
        }
    }
    return nullptr;
}

std::vector<std::string> ExportTypes(ExportKind kind) {
    std::vector<std::string> types = Extensions(kind);
    for (std::string& type : types) {
        type.erase(0, 1);
    }
    return types;
}

std::string ExportExtensionList(ExportKind kind) {
    return Joined(Extensions(kind), ", ", " or ");
}

std::string ExportFormatHelp(ExportKind kind) {
    std::vector<std::string> entries;
    for (const ExportFormat& format : ExportFormats()) {
        if (format.kind == kind) {
            entries.push_back(Joined(format.extensions, "/", "/") + " " + format.description);
        }
    }
    return Joined(entries, ", ", ", ");
}

void ExportHeightMap(const std::string& path, const HeightMapView& map) {
    // Default settings only fill the writer's signature; HeightMapOnly drops them.
    Export(path, ExportKind::heightMap, map, MeshSettings{});
}

void ExportMesh(const std::string& path, const HeightMapView& map, const MeshSettings& settings) {
    Export(path, ExportKind::mesh, map, settings);
}
