/*
 * Formats the cost of a build as table rows and supplies the two measures behind it, bytes held
 * and milliseconds passed.
 */
#include "app/BuildFigures.h"

#include "engine/StringFormat.h"

namespace {
std::string Megabytes(uint64_t bytes) {
    // Divides by 1024 twice: 1572864 bytes read "1.5 MB".
    return FormatString("%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

std::string Milliseconds(const std::optional<double>& milliseconds) {
    return milliseconds ? FormatString("%.1f ms", *milliseconds) : std::string("-");
}
} // namespace

std::vector<std::pair<std::string, std::string>> BuildFigures::rows() const {
    return {{"Memory, CPU", Megabytes(cpuBytes)},
            {"Memory, textures", Megabytes(textureBytes)},
            {"Erosion time", Milliseconds(erosionMilliseconds)},
            {"Level-of-detail errors", Milliseconds(errorMilliseconds)},
            {"Upload time", Milliseconds(uploadMilliseconds)}};
}

uint64_t HeldBytes(const std::vector<float>& samples) {
    // Counts the capacity, not the size, because reserved room takes memory too: room for 1000
    // floats is 4000 bytes even when 10 are in use.
    return uint64_t{samples.capacity()} * sizeof(float);
}

double MillisecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}
