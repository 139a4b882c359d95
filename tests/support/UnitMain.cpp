// Unit tests run on the test host without any GL context.
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetPlatform(&testPlatform());
    return RUN_ALL_TESTS();
}
