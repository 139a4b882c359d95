#pragma once
// The File section's actions: the height map, the raised mesh or a screenshot of the view, each
// saved through the save panel in the user's home folder. A failed write is an alert naming the
// file and the reason; nothing is left under the chosen name then. An eroded terrain's height map
// takes the erosion's masks along, beside it. While erosion runs, the height map and the mesh
// are refused with an alert, so that no export writes a map the panel does not describe.
#include "app/ViewScreenshot.h"

class FractalTerrain;

inline constexpr const char* kExportWhileErodingMessage =
    "The terrain is still eroding. Wait for the erosion to finish, or stop it with Apply or Cancel, "
    "then export again.";

class ExportActions {
  public:
    explicit ExportActions(FractalTerrain& terrain) : terrain_(terrain) {}

    void exportHeightMap() const;
    void exportMesh() const;
    void saveScreenshot(const ViewScreenshot& shot) const;

  private:
    FractalTerrain& terrain_;
};
