/*
 * Sends alerts and log lines to stderr and answers both file choosers with nothing, so that code
 * written for the viewer can run with nobody there to ask.
 */
#include "app/BatchPlatform.h"

#include <cstdio>

void BatchPlatform::runAlert(const std::string& title, const std::string& message, const std::string&) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
}

void BatchPlatform::runCriticalAlert(const std::string&, const std::string&, const std::string&) {
    // A fatal error has written its message to stderr already.
}

void BatchPlatform::log(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// An empty answer reads as no file chosen, and callers have to cope with it.
std::optional<std::string> BatchPlatform::runOpenPanel(const std::string&, const std::vector<std::string>&) {
    return std::nullopt;
}

std::optional<std::string> BatchPlatform::runSavePanel(const std::string&, const std::string&,
                                                       const std::vector<std::string>&, const SideFiles&,
                                                       const SaveAccessory&) {
    return std::nullopt;
}
