/*
 * Turns a recipe into heights and erosion masks. BuildTerrain subdivides the picture, then passes
 * the result to ErodeForRecipe, which replaces the heights and fills the masks in place, or leaves
 * all of it untouched when erosion is off.
 */
#include "terrain/TerrainBuild.h"

#include "terrain/Random.h"

SubdividedHeightMap SubdivideForRecipe(const TerrainRecipe& recipe, const std::vector<float>& samples,
                                       uint16_t size, const std::atomic<bool>* cancel) {
    DiscardSpareDeviate();
    // A local copy, since the generator is handed a pointer to its seed; the recipe stays as it
    // was.
    int32_t generatorSeed = -recipe.seed.current(); // negative: ran1 fills its table afresh
    const Roughness& noise = recipe.roughness;
    return SubdivideHeightMap(samples, size, recipe.subdivisionSteps, noise.h, noise.f, &generatorSeed,
                              noise.noisePerLevel, cancel);
}

ErosionSettings ErosionForRecipe(const TerrainRecipe& recipe) {
    ErosionSettings erosion = recipe.erosion;
    // A recorded sea wins over the water shown: with erosionSea 0.3 and waterHeight 0.5, the
    // drainage runs to 0.3.
    erosion.waterLevel = recipe.erosionSea.value_or(recipe.mesh.waterHeight);
    return erosion;
}

BuiltTerrain BuildTerrain(const TerrainRecipe& recipe, const SourcePicture& picture, int threadCount) {
    SubdividedHeightMap map = SubdivideForRecipe(recipe, picture.samples, picture.size);
    BuiltTerrain built{std::move(map.samples), map.size, {}, {}, {}, {}};
    ErodeForRecipe(recipe, built, threadCount);
    return built;
}

void ErodeForRecipe(const TerrainRecipe& recipe, BuiltTerrain& built, int threadCount) {
    if (recipe.erosion.enabled()) {
        std::optional<ErodedTerrain> eroded =
            ErodeHeightMap(built.heights, built.size, ErosionForRecipe(recipe), threadCount);
        built.heights = std::move(eroded->heights);
        built.flow = std::move(eroded->flow);
        built.deposition = std::move(eroded->deposition);
        built.channels = std::move(eroded->channels);
        built.wear = std::move(eroded->wear);
    }
}
