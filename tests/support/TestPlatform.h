#pragma once
// The test host: records alerts and log lines, answers the open panel from a script and keeps
// resources in a folder of its own.
#include "engine/Platform.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct RecordedAlert {
    std::string title;
    std::string message;
    std::string button;
    bool critical = false;
};

struct SavePanelRequest {
    std::string directory;
    std::string name;
    std::vector<std::string> types;
    SideFiles sideFiles;
    SaveAccessory accessory;
};

struct OpenPanelRequest {
    std::string directory;
    std::vector<std::string> types;
};

class TestPlatform : public Platform {
  public:
    TestPlatform();
    ~TestPlatform() override;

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
    std::filesystem::path resourceDirectory() const override { return resources; }
    std::string homeDirectory() const override { return home; }

    // Forgets alerts, log lines, panel requests and scripted answers.
    void clear();
    // A fresh, empty temporary folder becomes the resource folder; returns it.
    std::filesystem::path useTemporaryResources();
    // The build tree's resources (shaders, meshes, pictures made by the tools); the temporary
    // folders made so far are removed.
    void useBuildResources();
    // Copies one file of the build tree's resources into the current resource folder.
    void copyBuildResource(const std::string& fileName);

    std::filesystem::path resources;
    std::string home = "/home/hillscape-test";
    std::vector<RecordedAlert> alerts;
    std::vector<std::string> logLines;
    std::vector<OpenPanelRequest> openPanelRequests;
    // Answers of the open panel, first one first; an empty deque answers "cancelled".
    std::deque<std::optional<std::string>> openPanelAnswers;
    // The save panel likewise.
    std::vector<SavePanelRequest> savePanelRequests;
    std::deque<std::optional<std::string>> savePanelAnswers;
    // When set, answers every save panel in place of savePanelAnswers: a test that runs the host's own
    // panel with the request's types, side files and accessory.
    std::function<std::optional<std::string>(const SavePanelRequest&)> savePanelRunner;
    // Called for every alert while it is shown, to look at the state the user sees.
    std::function<void(const RecordedAlert&)> alertHook;

  private:
    void record(const RecordedAlert& alert);
    void removeTemporaryFolders();

    std::vector<std::filesystem::path> temporaryFolders_;
};

// The platform that the test mains install.
TestPlatform& testPlatform();

// Writes bytes to a file, creating its folder.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
