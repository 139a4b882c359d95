/*
 * Checks how the OpenGL version and vendor strings are read, and that a version below 2 ends the
 * program.
 */
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace {
TEST(GLStrings, MajorVersionFromFirstCharacter) {
    const std::pair<const char*, int> cases[] = {
        {"1.5.3", 1}, {"2.1 Mesa", 2}, {"4.5 (Compatibility Profile) Mesa 22.3.6", 4},
        {"9", 9},     {"OpenGL", 0},   {"", 0},
    };
    for (auto [version, major] : cases) {
        EXPECT_EQ(GLMajorVersion(version), major) << version;
    }
}

TEST(GLStrings, VersionBelowTwoIsFatal) {
    // The check exits the process, so it runs in a child. The anchors demand that the message is
    // all it prints.
    EXPECT_EXIT(CheckGLVersion("1.5.3"), testing::ExitedWithCode(1), "^Error: OpenGL 2.0 required$");
    EXPECT_EXIT(CheckGLVersion("x.y"), testing::ExitedWithCode(1), "^Error: OpenGL 2.0 required$");
    CheckGLVersion("2.0"); // passes
}

TEST(GLStrings, VendorNvidiaByExactPrefix) {
    // The prefix is case-sensitive: "nvidia" gets the same 1 as other vendors.
    const std::pair<const char*, int32_t> cases[] = {
        {"NVIDIA Corporation", 2}, {"NVIDIA", 2}, {"ATI Technologies Inc.", 1}, {"nvidia", 1},
        {"Mesa/X.org", 1},
    };
    for (auto [vendor, expected] : cases) {
        EXPECT_EQ(GPUVendorFromString(vendor), expected) << vendor;
    }
}
} // namespace
