/*
 * Copies the command line's choices into the terrain's recipe, its opening settings and the steps
 * slider. Steps and seed are optional and leave the present value alone when absent, while
 * roughness, erosion and mesh are always assigned.
 */
#include "app/StartOptions.h"

#include "app/FractalTerrain.h"
#include "engine/Platform.h"
#include "terrain/RecipeFile.h"

void ApplyStartOptions(FractalTerrain& terrain, const Options& options) {
    terrain.recipe().largeMaps = options.largeMaps;
    terrain.opening().setR16Layout(options.r16);
    terrain.opening().setElevationFit(options.elevationFit);
    terrain.opening().setElevationSide(options.elevationSide);
    terrain.largeMapsChanged(&options);
    if (options.steps) {
        // Both ends of the range are allowed: with a range of 0 to 5, 5 is taken, and 6 is logged
        // and leaves the slider as it was.
        if (*options.steps >= terrain.subdivisionSlider.minValue &&
            *options.steps <= terrain.subdivisionSlider.maxValue) {
            terrain.subdivisionSlider.setIntValue(*options.steps);
        } else {
            LogMessage("Warning: --steps %d is outside the range %d to %d of this picture; ignored",
                       *options.steps, static_cast<int>(terrain.subdivisionSlider.minValue),
                       static_cast<int>(terrain.subdivisionSlider.maxValue));
        }
    }
    TerrainRecipe& recipe = terrain.recipe();
    recipe.roughness = options.roughness;
    recipe.erosion = options.erosion;
    recipe.mesh = options.mesh;
    if (options.seed) {
        recipe.seed.keep(*options.seed);
    }
    // The Layers section's rules, through the recipe's keys as in batch mode (checked when read).
    TerrainRecipe layers;
    for (const std::string& rule : options.splatRules) {
        SetSplatRule(layers, rule);
    }
    // Only the splat rules leave the scratch recipe. With no rules given, its defaults replace the
    // terrain's.
    terrain.splatRules = layers.exports.splat;
}
