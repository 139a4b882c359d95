/*
 * Reads the frame limit of an unattended run from the environment and accepts it only as plain
 * decimal digits.
 */
#include "host/UnattendedRun.h"

#include "engine/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kVariable = "HILLSCAPE_EXIT_AFTER_FRAMES";

std::optional<uint64_t> FrameCountFromEnvironment() {
    const char* text = std::getenv(kVariable);
    if (text == nullptr) {
        return std::nullopt;
    }
    std::optional<uint64_t> count = ParseFrameCount(text);
    if (!count) {
        LogMessage("Warning: %s=\"%s\" is not a positive whole number; it is ignored", kVariable, text);
    }
    return count;
}

} // namespace

std::optional<uint64_t> ParseFrameCount(const char* text) {
    // strtoull alone would take "", " 5", "+5", "-5" and "5x".
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
        return std::nullopt;
    }
    // strtoull sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    const unsigned long long count = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE || count == 0) {
        return std::nullopt;
    }
    return count;
}

std::optional<uint64_t> ExitAfterFrames() {
    // The static is filled on the first call, so later calls neither read the variable nor repeat
    // the warning.
    static const std::optional<uint64_t> count = FrameCountFromEnvironment();
    return count;
}
