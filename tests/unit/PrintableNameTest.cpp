/*
 * Compares PrintableName's result with the exact expected text for a table of names, and checks
 * that OneLine leaves no line break in the same names.
 */
#include "engine/StringFormat.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    std::string name;
    std::string printed;
};

class PrintableNameTest : public testing::TestWithParam<NameCase> {};

// A name prints on one line, and a printed name reads back as one name.
TEST_P(PrintableNameTest, StaysOnOneLine) {
    EXPECT_EQ(PrintableName(GetParam().name), GetParam().printed);
    EXPECT_EQ(OneLine(GetParam().name).find('\n'), std::string::npos);
}

// Spaces and UTF-8 letters come through bare. A control character, quote or backslash puts the
// name in quotes with escapes, and the backslash itself is doubled, so a name that really holds \n
// as two characters can't be mistaken for one with a line break.
INSTANTIATE_TEST_SUITE_P(Names, PrintableNameTest,
                         testing::Values(NameCase{"terrain.png", "terrain.png"},
                                         NameCase{"my maps/terrain 1.png", "my maps/terrain 1.png"},
                                         NameCase{"h\xc3\xb6he.png", "h\xc3\xb6he.png"},
                                         NameCase{"a\nWrote b.png", "\"a\\nWrote b.png\""},
                                         NameCase{"tab\there", "\"tab\\there\""},
                                         NameCase{"quote\".png", "\"quote\\\".png\""},
                                         NameCase{"back\\slash", "\"back\\\\slash\""},
                                         NameCase{std::string("bell\x07", 5), "\"bell\\x07\""}));

} // namespace
