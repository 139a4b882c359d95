// HILLSCAPE_EXIT_AFTER_FRAMES: only a positive whole number makes the run unattended.
#include "host/UnattendedRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct FrameCountCase {
    std::string text;
    std::optional<uint64_t> count;
};

TEST(UnattendedRun, OnlyPositiveWholeNumbersCountFrames) {
    // The two largest cases stand on either side of the uint64_t limit: 2^64 - 1 still counts, and
    // one more must give nothing instead of wrapping round to 0.
    const FrameCountCase cases[] = {
        {"1", 1},
        {"120", 120},
        {"007", 7},
        {"18446744073709551615", 18446744073709551615ull},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12x", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"18446744073709551616", std::nullopt}, // one past the largest
    };
    for (const FrameCountCase& c : cases) {
        // The quotes in the message make the blanks of cases such as "5 " visible when one fails.
        EXPECT_EQ(ParseFrameCount(c.text.c_str()), c.count) << '"' << c.text << '"';
    }
}

} // namespace
