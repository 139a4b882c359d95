/*
 * Answers alerts and file panels from memory, so that code which would wait for a user runs
 * through at once. Requests are recorded first, then answered from a function or a queue the test
 * has filled. All users of testPlatform() share one instance, so a test calls clear() to drop what
 * earlier ones left. That does not touch the resource folder, which the two use functions switch.
 */
#include "support/TestPlatform.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

TestPlatform::TestPlatform() {
    useBuildResources();
}

TestPlatform::~TestPlatform() {
    removeTemporaryFolders();
}

void TestPlatform::runAlert(const std::string& title, const std::string& message, const std::string& button) {
    record({title, message, button, false});
}

void TestPlatform::runCriticalAlert(const std::string& title, const std::string& message,
                                    const std::string& button) {
    record({title, message, button, true});
}

void TestPlatform::record(const RecordedAlert& alert) {
    // Stored before the hook runs, so the hook finds this alert as the last one in alerts.
    alerts.push_back(alert);
    if (alertHook) {
        alertHook(alert);
    }
}

void TestPlatform::log(const std::string& line) {
    logLines.push_back(line);
}

std::optional<std::string> TestPlatform::runOpenPanel(const std::string& directory,
                                                      const std::vector<std::string>& types) {
    openPanelRequests.push_back({directory, types});
    if (openPanelAnswers.empty()) {
        return std::nullopt;
    }
    // Copied before the pop, which destroys the element. A queued nullopt cancels the panel just
    // as an empty queue does.
    std::optional<std::string> answer = openPanelAnswers.front();
    openPanelAnswers.pop_front();
    return answer;
}

std::optional<std::string> TestPlatform::runSavePanel(const std::string& directory, const std::string& name,
                                                      const std::vector<std::string>& types,
                                                      const SideFiles& sideFiles,
                                                      const SaveAccessory& accessory) {
    savePanelRequests.push_back({directory, name, types, sideFiles, accessory});
    if (savePanelRunner) {
        // A nested request appends to savePanelRequests, which can move its elements, so the
        // runner gets a copy and not a reference into the vector.
        const SavePanelRequest request = savePanelRequests.back(); // the runner may ask again
        return savePanelRunner(request);
    }
    if (savePanelAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = savePanelAnswers.front();
    savePanelAnswers.pop_front();
    return answer;
}

void TestPlatform::clear() {
    alerts.clear();
    logLines.clear();
    openPanelRequests.clear();
    openPanelAnswers.clear();
    savePanelRequests.clear();
    savePanelAnswers.clear();
    // Both functions may refer to locals of the test that set them, so they must not outlive it.
    savePanelRunner = nullptr;
    alertHook = nullptr;
}

std::filesystem::path TestPlatform::useTemporaryResources() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prismo-test-XXXXXX").string();
    // Ends the run, since going on would leave resources naming the folder used before.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    resources = pattern;
    // Earlier temporary folders stay in this list and on disk until useBuildResources or the
    // destructor removes them.
    temporaryFolders_.push_back(resources);
    return resources;
}

void TestPlatform::useBuildResources() {
    resources = HILLSCAPE_BUILD_RESOURCES;
    removeTemporaryFolders();
}

void TestPlatform::removeTemporaryFolders() {
    for (const std::filesystem::path& folder : temporaryFolders_) {
        std::error_code ignored; // a test may have removed its folder itself
        std::filesystem::remove_all(folder, ignored);
    }
    temporaryFolders_.clear();
}

void TestPlatform::copyBuildResource(const std::string& fileName) {
    // Needs a temporary resource folder: while the build folder is current, source and target are
    // the same file and copy_file throws.
    std::filesystem::copy_file(std::filesystem::path(HILLSCAPE_BUILD_RESOURCES) / fileName,
                               resources / fileName, std::filesystem::copy_options::overwrite_existing);
}

TestPlatform& testPlatform() {
    // Made on first use; its destructor at normal exit removes the temporary folders that are
    // left.
    static TestPlatform platform;
    return platform;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
