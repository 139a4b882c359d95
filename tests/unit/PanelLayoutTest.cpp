#include "app/PanelLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The check finds texts whose rectangles share area, not those that only touch or that are
// controls.
TEST(PanelLayout, OverlappingTextsAreTheTextsThatShareArea) {
    struct Case {
        const char* what;
        std::string layout;
        size_t overlaps;
    };
    const Case cases[] = {
        {"label over its value", "text 948 530 1060 545\ntext 1010 530 1258 545\n", 1},
        {"side by side, touching", "text 948 530 1000 545\ntext 1000 530 1258 545\n", 0},
        {"one above the other", "text 948 530 1258 545\ntext 948 545 1258 560\n", 0},
        {"a control over a text", "seed 948 530 1258 545\ntext 948 530 1258 545\n", 0},
        {"three on one spot", "text 0 0 10 10\ntext 5 5 15 15\ntext 8 8 20 20\n", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelLayout::overlappingTexts(c.layout).size(), c.overlaps) << c.what;
    }
}

} // namespace
