// GL tests share one headless context for the whole binary. A missing context is a failure.
#include "HeadlessContext.h"
#include "TestPlatform.h"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "gl_tests: cannot create a headless OpenGL context: %s\n", context.error());
        return 1;
    }
    return RUN_ALL_TESTS();
}
