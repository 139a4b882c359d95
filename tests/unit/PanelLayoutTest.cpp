#include "app/PanelLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The check finds texts whose rectangles share area with another text or with the frame a slider's
// grab moves in, not those that only touch, nor controls or grabs among themselves.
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
        {"a value in a slider", "grab 948 223 1257 242\ntext 1100 226 1105 239\n", 1},
        {"a label above its slider", "text 949 361 1024 374\ngrab 948 378 1099 397\n", 0},
        {"two sliders", "grab 948 378 1099 397\ngrab 1000 378 1258 397\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelLayout::overlappingTexts(c.layout).size(), c.overlaps) << c.what;
    }
}

} // namespace
