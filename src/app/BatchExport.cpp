#include "app/BatchExport.h"

#include "app/SourcePictureChooser.h"
#include "app/TerrainSeed.h"
#include "engine/Resources.h"
#include "terrain/Erosion.h"
#include "terrain/ErosionMaskExport.h"
#include "terrain/ExportError.h"
#include "terrain/HeightMapExport.h"
#include "terrain/HeightMapOutput.h"
#include "terrain/Random.h"
#include "terrain/SourcePicture.h"
#include "terrain/Subdivision.h"
#include "terrain/SubdivisionRange.h"
#include "terrain/TerrainExport.h"

#include <ctime>
#include <optional>
#include <ostream>

namespace {

// Writes one export and says so with the side write returns; false after an error.
template <class Write>
bool Written(const std::string& path, const HeightMapView& map, int32_t seed, Write write, std::ostream& out,
             std::ostream& err) {
    uint16_t side = 0;
    try {
        side = write();
    } catch (const ExportError& error) {
        err << "hillscape: " << error.what() << "\n";
        return false;
    }
    const HeightRange range = HeightRangeOf(map);
    out << "Wrote " << path << " (" << side << "x" << side << ", seed " << seed << ", heights " << range.min
        << " to " << range.max << ")\n";
    return true;
}

} // namespace

std::string BatchExport::picturePath() const {
    const std::string name = options_.picture.value_or(SourcePictureChooser::popupTitles().front());
    if (SourcePictureChooser::builtInEntryNamed(name)) {
        return PathForResource(name, "png").value_or(name);
    }
    return name;
}

HeightMapOutputSettings BatchExport::heightMapOutput() const {
    return {options_.exportSize, options_.preset ? EnginePresetNamed(*options_.preset) : nullptr,
            options_.mesh.heightScale};
}

int BatchExport::run(std::ostream& out, std::ostream& err) const {
    if (options_.heightMapExport) {
        const std::string problem = HeightMapOutputProblem(*options_.heightMapExport, heightMapOutput());
        if (!problem.empty()) {
            err << "hillscape: " << problem << "\n";
            return 2;
        }
    }
    const std::string path = picturePath();
    SourcePictureLoad load = LoadSourcePicture(path);
    if (!load.picture) {
        err << "hillscape: " << options_.picture.value_or(path) << ": " << load.error << "\n";
        return 1;
    }
    const SourcePicture& picture = *load.picture;
    const SubdivisionRange range = SubdivisionRangeForSize(picture.size, options_.largeMaps);
    const int steps = options_.steps.value_or(range.minValue);
    if (steps < range.minValue || steps > range.maxValue) {
        err << "hillscape: --steps: " << steps << " is outside the range " << range.minValue << " to "
            << range.maxValue << " for a " << picture.size << "x" << picture.size << " picture\n";
        return 2;
    }
    TerrainSeed chosen;
    if (options_.seed) {
        chosen.keep(*options_.seed);
    }
    const int32_t seed = chosen.forBuild(std::time(nullptr));
    DiscardSpareDeviate(); // the seed alone makes the map, as in the viewer
    int32_t generatorSeed = -seed;
    const SubdividedHeightMap map =
        SubdivideHeightMap(picture.samples, picture.size, static_cast<uint8_t>(steps), options_.roughness.h,
                           options_.roughness.f, &generatorSeed, options_.roughness.noisePerLevel);
    const std::optional<ErodedTerrain> eroded =
        options_.erosion.enabled() ? ErodeHeightMap(map.samples, map.size, options_.erosion, options_.threads)
                                   : std::nullopt;
    const HeightMapView view{eroded ? eroded->heights : map.samples, map.size};
    bool ok = true;
    if (options_.heightMapExport) {
        const std::string& file = *options_.heightMapExport;
        ok = Written(
            file, view, seed,
            [&] {
                const uint16_t side = ExportHeightMapOutput(file, view, heightMapOutput());
                if (eroded) {
                    ExportErosionMasks(file, eroded->flow, eroded->deposition, map.size);
                }
                return side;
            },
            out, err);
    }
    if (ok && options_.meshExport) {
        const std::string& file = *options_.meshExport;
        ok = Written(
            file, view, seed,
            [&] {
                ExportMesh(file, view, options_.mesh);
                return view.size;
            },
            out, err);
    }
    return ok ? 0 : 1;
}
