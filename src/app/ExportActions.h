#pragma once
// The File section's actions: the height map, the raised mesh or a screenshot of the view, each
// saved through the save panel, which starts in the folder that kind was last saved in (the home
// folder at first); a saved file is named in the panel for a few seconds. A failed write is an alert naming
// the file and the reason; nothing is left under the chosen name then. An eroded terrain's height map takes
// the erosion's masks along, beside it. While erosion runs, the height map and the mesh are refused with an
// alert, and so are they while a new large map is on its way, so that no export writes a map the panel does
// not describe.
#include "app/TerrainSimulation.h"
#include "app/ViewScreenshot.h"
#include "engine/Platform.h"
#include "terrain/NormalMapExport.h"
#include "terrain/TerrainExport.h"
#include "terrain/TerrainRecipe.h"
#include "terrain/TerrainSimplification.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class FractalTerrain;

inline constexpr const char* kExportWhileErodingMessage =
    "The terrain is still eroding. Wait for the erosion to finish, or stop it with Apply or Cancel, "
    "then export again.";
inline constexpr const char* kExportWhilePreparingMessage =
    "The new terrain is still being made. Wait until it is drawn, then export again.";

class ExportActions {
  public:
    explicit ExportActions(FractalTerrain& terrain) : terrain_(terrain) {}

    // The height map at the side and engine preset chosen in its save panel, which starts from the
    // choices of the last export saved (side 0 and no preset at first: the map as it is); the mesh
    // simplified or in tiles as simplify says (nothing set: the whole grid); what was reached goes into
    // OUT.json.
    void exportHeightMap();
    void exportMesh(const SimplifyTarget& simplify = {});
    void saveScreenshot(const ViewScreenshot& shot);
    // The maps of the terrain on screen, raised as its mesh is (SplatMapExport.h, NormalMapExport.h,
    // ColourMapExport.h).
    void exportSplatMap(const SplatRules& rules);
    void exportNormalMap(const NormalMapFormat& format);
    void exportColourMap();
    // The height map's side and preset, as its save panel will start.
    ExportSettings& heightMapChoices() { return heightMapChoices_; }
    // "Saved NAME" for a few seconds after a file was written, else nothing.
    std::optional<std::string> savedNotice() const;
    // The clock the notice is timed on, in seconds (the steady clock unless a test sets one).
    void useClock(std::function<double()> clock);

  private:
    // The recipe of the terrain on screen with the export's settings, and the facts of the map
    // written at side, beside the file just written; kind's format of the file gives the byte order
    // (the splat, normal and colour maps are PNG files, as a PNG height map).
    void writeRecipeBeside(const std::string& path, ExportKind kind, const ExportSettings& output,
                           uint16_t side) const;
    struct SavedFile {
        std::string name;
        double at = 0.0;
    };

    // sideFiles: what the export writes beside the chosen file, for the save panel to name; accessory:
    // the export's own choices in the save panel.
    void saveThrough(const std::string& kind, const std::string& name, const std::vector<std::string>& types,
                     const std::function<void(const std::string&)>& write, const SideFiles& sideFiles = {},
                     const SaveAccessory& accessory = {});

    FractalTerrain& terrain_;
    std::optional<SavedFile> saved_;
    ExportSettings heightMapChoices_;
    std::function<double()> clock_ = TerrainSimulation::steadySeconds;
};
