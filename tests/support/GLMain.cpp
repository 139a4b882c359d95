// GL tests share one headless context for the whole binary. A missing context is a failure.
#include "support/AddressSanitizer.h"
#include "support/HeadlessContext.h"
#include "support/TestPlatform.h"

#include <cstdio>
#include <gtest/gtest.h>
#if HILLSCAPE_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SetPlatform(&testPlatform());
    HeadlessContext context(kHeadlessWidth, kHeadlessHeight);
    if (!context.valid()) {
        std::fprintf(stderr, "gl_tests: cannot create a headless OpenGL context: %s\n", context.error());
        return 1;
    }
    int result = RUN_ALL_TESTS();
#if HILLSCAPE_ADDRESS_SANITIZER
    // Leaks are looked for while the context lives: the driver's own teardown loses memory
    // that is not ours, and once it is unloaded its frames can no longer be named.
    __lsan_do_leak_check();
#endif
    return result;
}
