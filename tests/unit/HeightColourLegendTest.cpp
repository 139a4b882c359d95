// The legend reads the colour ramp from the fragment shader the viewer draws with.
#include "app/HeightColourLegend.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(HeightColourLegend, ReadsTheRampOfTheViewersShader) {
    std::ifstream file(std::string(HILLSCAPE_SOURCE_DIR) + "/resources/terrain.frag");
    std::stringstream text;
    // If the shader cannot be opened, the text stays empty, no ramp is found and the assertion
    // below stops the test.
    text << file.rdbuf();
    const std::optional<std::vector<RampStop>> ramp = HeightColourLegend::rampFromShader(text.str());
    ASSERT_TRUE(ramp);
    ASSERT_EQ(ramp->size(), 5u);
    EXPECT_EQ((*ramp)[0].colour, (std::array<float, 3>{0.15f, 0.30f, 0.65f}));
    EXPECT_EQ((*ramp)[1].colour, (std::array<float, 3>{0.18f, 0.50f, 0.20f}));
    EXPECT_FLOAT_EQ((*ramp)[1].from, 0.0f);
    EXPECT_FLOAT_EQ((*ramp)[1].to, 0.06f);
    EXPECT_FLOAT_EQ((*ramp)[4].from, 0.72f);
    EXPECT_FLOAT_EQ((*ramp)[4].to, 0.85f);
    EXPECT_EQ((*ramp)[4].colour, (std::array<float, 3>{0.97f, 0.97f, 1.00f}));
    // Starts at 2 because the first stop's limits are not tested here. Each blend has to end
    // before the next begins, though the two may touch.
    for (size_t i = 2; i < ramp->size(); ++i) {
        EXPECT_GE((*ramp)[i].from, (*ramp)[i - 1].to) << i; // stops in order
    }
}

// A lone vec3 colour must not be taken for a ramp; the result is empty rather than a list with one
// stop.
TEST(HeightColourLegend, ASourceWithoutARampGivesNone) {
    EXPECT_FALSE(HeightColourLegend::rampFromShader(""));
    EXPECT_FALSE(HeightColourLegend::rampFromShader("vec3 colour = vec3(0.1, 0.2, 0.3);"));
}

} // namespace
