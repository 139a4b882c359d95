/*
 * Gives batch mode a Platform whose questions return at once. The two directories are handed in at
 * construction and do not change afterwards, while the message and chooser functions keep no
 * state, so calls need no particular order.
 */
#pragma once
// The platform of batch mode: no window and no display. Alerts and the log go to stderr, the file
// choosers are never open.
#include "engine/Platform.h"

class BatchPlatform : public Platform {
  public:
    // Both arguments are taken by value and moved into the members, so the object owns its copies
    // and the caller's strings may go.
    BatchPlatform(std::filesystem::path resourceDirectory, std::string homeDirectory)
        : resourceDirectory_(std::move(resourceDirectory)), homeDirectory_(std::move(homeDirectory)) {}

    void runAlert(const std::string& title, const std::string& message, const std::string& button) override;
    void runCriticalAlert(const std::string& title, const std::string& message,
                          const std::string& button) override;
    void log(const std::string& line) override;
    std::optional<std::string> runOpenPanel(const std::string& directory,
                                            const std::vector<std::string>& types) override;
    std::optional<std::string> runSavePanel(const std::string& directory, const std::string& name,
                                            const std::vector<std::string>& types,
                                            const SideFiles& sideFiles = {},
                                            const SaveAccessory& accessory = {}) override;
    // Returned by value, so a caller's copy does not depend on this object's lifetime.
    std::filesystem::path resourceDirectory() const override { return resourceDirectory_; }
    std::string homeDirectory() const override { return homeDirectory_; }

  private:
    std::filesystem::path resourceDirectory_;
    std::string homeDirectory_;
};
