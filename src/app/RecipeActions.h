#pragma once
// The File section's recipe actions: "Open recipe..." (also a recipe dropped onto the window, a
// recent one, or --recipe at start) and "Save recipe...". A recipe that cannot be read or made is an
// alert naming the file and the key, and the terrain stays as it was; a failed save is an alert and
// leaves the file as it was. Every recipe opened or saved joins the recent list.
#include "app/RecentRecipes.h"

#include <functional>
#include <string>

class FractalTerrain;
struct TerrainRecipe;

inline constexpr const char* kRecipeWhileErodingMessage =
    "The terrain is still eroding. Wait for the erosion to finish, or stop it with Apply or Cancel, "
    "then save the recipe again.";
inline constexpr const char* kOpenedMapHasNoRecipeMessage =
    "An opened height map has no recipe: only a terrain made from a picture can be saved as one.";

class RecipeActions {
  public:
    RecipeActions(FractalTerrain& terrain, RecentRecipes& recent) : terrain_(terrain), recent_(recent) {}

    void chooseRecipe();
    // Reads path and makes its terrain; adjust changes the recipe read before it is made (the
    // command line's options after --recipe). False, after the alert, when nothing changed.
    bool openRecipe(const std::string& path, const std::function<void(TerrainRecipe&)>& adjust = {});
    void saveRecipe();

    // Whether a dropped file is a recipe rather than a picture: its name ends in .json.
    static bool isRecipeFile(const std::string& path);

  private:
    FractalTerrain& terrain_;
    RecentRecipes& recent_;
};
