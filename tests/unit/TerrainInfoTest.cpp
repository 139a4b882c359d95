/*
 * Checks the text TerrainInfo gives for a pair of sizes: the first size shows only in the first
 * row, while both counts follow the second, as 16 gives 17 x 17 = 289 and 2 x 16 x 16 = 512.
 */
#include "app/TerrainInfo.h"

#include <gtest/gtest.h>

namespace {
struct InfoCase {
    TerrainInfo info;
    std::array<std::string, 4> rows;
};

TEST(TerrainInfo, RowsCountTheGridOfTheMapAndTextJoinsThem) {
    const InfoCase cases[] = {
        {{16, 16}, {"16x16 pixel", "16x16 pixel", "289", "512"}},
        {{256, 1024}, {"256x256 pixel", "1024x1024 pixel", "1050625", "2097152"}},
        {{1, 16}, {"1x1 pixel", "16x16 pixel", "289", "512"}},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.rows[0] + " " + c.rows[1]);
        EXPECT_EQ(c.info.rows(), c.rows);
        EXPECT_EQ(c.info.text(), c.rows[0] + "\n" + c.rows[1] + "\n" + c.rows[2] + "\n" + c.rows[3]);
    }
}
} // namespace
