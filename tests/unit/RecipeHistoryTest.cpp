// The undo history and the cache of its maps: steps named after what changed, undo and redo to
// either end, at most RecipeHistory::kMaxSteps steps, and maps kept within a bound of bytes.
#include "app/RecipeHistory.h"
#include "app/HeightMapCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TerrainRecipe WithSteps(int steps) {
    TerrainRecipe recipe;
    recipe.picture.builtIn = "Hills";
    recipe.subdivisionSteps = static_cast<uint8_t>(steps);
    recipe.seed.restore(1000 + steps, false);
    return recipe;
}

TEST(RecipeHistory, UndoAndRedoWalkTheStepsAndANewStepDropsTheRedoneOnes) {
    RecipeHistory history;
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());
    for (int steps = 0; steps < 4; ++steps) {
        EXPECT_TRUE(history.record(WithSteps(steps), WithSteps(steps)));
    }
    EXPECT_FALSE(history.record(WithSteps(3), WithSteps(3))); // nothing changed
    ASSERT_EQ(history.steps().size(), 4u);
    EXPECT_EQ(history.steps()[0].name, "start");
    EXPECT_EQ(history.steps()[2].name, "steps 1 -> 2, seed 1001 -> 1002");
    EXPECT_EQ(history.undo()->settings, WithSteps(2));
    EXPECT_EQ(history.undo()->settings, WithSteps(1));
    EXPECT_EQ(history.redo()->settings, WithSteps(2));
    EXPECT_TRUE(history.isCurrent(WithSteps(2), WithSteps(2)));
    EXPECT_EQ(history.jumpTo(0)->settings, WithSteps(0));
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.jumpTo(4));
    EXPECT_EQ(history.current(), 0u);
    history.record(WithSteps(5), WithSteps(5));
    ASSERT_EQ(history.steps().size(), 2u); // the steps 1 to 3 a redo would have reached are gone
    EXPECT_FALSE(history.redo());
}

TEST(RecipeHistory, KeepsTheLatestStepsUpToItsBound) {
    static_assert(RecipeHistory::kMaxSteps >= 100);
    RecipeHistory history;
    TerrainRecipe recipe = WithSteps(0);
    const size_t recorded = RecipeHistory::kMaxSteps + 50;
    for (size_t change = 0; change < recorded; ++change) {
        recipe.mesh.heightScale = static_cast<float>(change) / 10.0f;
        history.record(recipe, recipe);
    }
    ASSERT_EQ(history.steps().size(), RecipeHistory::kMaxSteps);
    size_t undone = 0;
    std::optional<HistoryStep> step;
    while (std::optional<HistoryStep> earlier = history.undo()) {
        step = earlier;
        ++undone;
    }
    EXPECT_EQ(undone, RecipeHistory::kMaxSteps - 1);
    ASSERT_TRUE(step);
    EXPECT_FLOAT_EQ(step->settings.mesh.heightScale,
                    static_cast<float>(recorded - RecipeHistory::kMaxSteps) / 10.0f);
}

// The names the History list shows.
TEST(RecipeHistory, StepsAreNamedAfterWhatChanged) {
    const TerrainRecipe start = WithSteps(2);
    const HistoryStep before{start, start, "start"};
    struct Case {
        std::function<void(TerrainRecipe&)> change;
        std::string name;
    };
    const std::vector<Case> cases = {
        {[](TerrainRecipe& r) { r.mesh.waterHeight = 0.25f; }, "water level 0.10 -> 0.25"},
        {[](TerrainRecipe& r) { r.picture.builtIn = "Canyon"; }, "picture Hills -> Canyon"},
        {[](TerrainRecipe& r) { r.roughness.h = 1.5f; }, "roughness h 1.00 -> 1.50"},
        {[](TerrainRecipe& r) { r.seed.keep(r.seed.current()); }, "keep seed off -> on"},
        {[](TerrainRecipe& r) { r.erosion.rain = 0.005f; }, "rain 0.0020 -> 0.0050"},
        {[](TerrainRecipe& r) {
             r.mesh.heightScale = 30.0f;
             r.mesh.filterBilinearily = true;
             r.roughness.f = 1.0f;
         },
         "amplitude f 0.50 -> 1.00, height scale 60.00 -> 30.00 and 1 more"},
    };
    for (const Case& c : cases) {
        TerrainRecipe after = start;
        c.change(after);
        EXPECT_EQ(StepName(before, after, after), c.name);
    }
    TerrainRecipe eroded = start;
    eroded.erosion.hydraulic = true;
    EXPECT_EQ(StepName({eroded, start, ""}, eroded, eroded), "eroded none -> 120 steps");
    EXPECT_EQ(StepName(before, start, start), "the map anew");
}

CachedTerrain MapOf(size_t samples, float value) {
    CachedTerrain terrain;
    terrain.size = 16;
    terrain.heights.assign(samples, value);
    return terrain;
}

// The maps kept never take more than the bound: the least recently used go first, and one larger
// than the bound is not kept at all.
TEST(HeightMapCache, KeepsTheMostRecentlyUsedMapsWithinItsBound) {
    const uint64_t mapBytes = 256 * sizeof(float);
    HeightMapCache cache(3 * mapBytes);
    for (int steps = 0; steps < 3; ++steps) {
        cache.store(WithSteps(steps), MapOf(256, static_cast<float>(steps)));
    }
    EXPECT_EQ(cache.bytes(), 3 * mapBytes);
    ASSERT_NE(cache.find(WithSteps(0)), nullptr); // now the most recently used
    cache.store(WithSteps(3), MapOf(256, 3.0f));
    EXPECT_EQ(cache.bytes(), 3 * mapBytes);
    EXPECT_FALSE(cache.holds(WithSteps(1)));
    for (int steps : {0, 2, 3}) {
        const CachedTerrain* kept = cache.find(WithSteps(steps));
        ASSERT_NE(kept, nullptr) << steps;
        EXPECT_EQ(kept->heights[0], static_cast<float>(steps));
    }
    cache.store(WithSteps(3), MapOf(512, 3.5f)); // the same map again, larger: replaced, counted once
    EXPECT_EQ(cache.bytes(), 3 * mapBytes);
    EXPECT_EQ(cache.size(), 2u);
    cache.store(WithSteps(4), MapOf(1024, 4.0f)); // larger than the bound
    EXPECT_FALSE(cache.holds(WithSteps(4)));
    EXPECT_LE(cache.bytes(), cache.byteLimit());
    CachedTerrain eroded = MapOf(256, 1.0f);
    eroded.subdivided.assign(256, 0.0f);
    eroded.flow.assign(256, 0.0f);
    EXPECT_EQ(eroded.bytes(), 3 * mapBytes);
}

// The mesh settings change no sample and share a map; the sea level does once erosion drains into it.
TEST(HeightMapCache, MapsAreKeptUnderWhatMakesTheirSamples) {
    TerrainRecipe plain = WithSteps(1);
    TerrainRecipe raised = plain;
    raised.mesh = {20.0f, 0.3f, true};
    raised.seed.keep(raised.seed.current());
    raised.erosion.rain = 0.01f; // not shown: the map is not eroded
    EXPECT_EQ(HeightMapCache::mapKey(plain), HeightMapCache::mapKey(raised));
    TerrainRecipe eroded = plain;
    eroded.erosion.drainage = true;
    TerrainRecipe erodedHigherSea = eroded;
    erodedHigherSea.mesh.waterHeight = 0.3f;
    EXPECT_NE(HeightMapCache::mapKey(eroded), HeightMapCache::mapKey(plain));
    EXPECT_NE(HeightMapCache::mapKey(eroded), HeightMapCache::mapKey(erodedHigherSea));
    TerrainRecipe otherSeed = plain;
    otherSeed.seed.restore(plain.seed.current() + 1, false);
    EXPECT_NE(HeightMapCache::mapKey(otherSeed), HeightMapCache::mapKey(plain));
}

} // namespace
