/*
 * Checks on real folders that an export replaces its target completely or leaves it as it was,
 * singly and in sets, and that no temporary stays behind. Most tests run a table of cases: prepare
 * the folder, export through Write, then compare the sorted entry names with the expected ones. An
 * empty error text in a table means that the export must succeed. The tests about ended processes
 * and signals fork real children.
 */
#include "terrain/AtomicFileSet.h"
#include "terrain/AtomicFile.h"
#include "terrain/ExportError.h"
#include "terrain/TemporaryFiles.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so presence is checked
// separately through the folder's entries.
std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// No set is passed in: if an AtomicFileSet is alive in the calling scope, the file waits for the
// commit of that set.
void Write(const std::string& path, const std::string& text) {
    AtomicFile file(path);
    file.write(text.data(), text.size());
    file.commit();
}

// Every export of a set, and where it goes wrong.
enum class Failure { none, secondWriterThrows, secondRenameFails };

// oldFiles decides what a failed export must leave: the old contents, or no file at all.
struct SetCase {
    const char* name;
    bool oldFiles;
    Failure failure;
};

class AtomicFileSetTest : public testing::TestWithParam<SetCase> {
  protected:
    TemporaryFolder folder;
};

// The map is written first and the mask is the file that fails, so the state of the map shows
// whether an already finished file is held back or undone.
TEST_P(AtomicFileSetTest, WritesEveryFileOrNone) {
    const SetCase& c = GetParam();
    const std::string map = folder.file("map.png"), mask = folder.file("map.flow.png");
    // Written before the set exists, so these files are in place at once.
    if (c.oldFiles) {
        Write(map, "old map");
        Write(mask, "old mask");
    }
    bool thrown = false;
    try {
        // The set lives inside the try block, so its destructor has run before the folder is
        // inspected.
        AtomicFileSet set;
        Write(map, "new map");
        if (c.failure == Failure::secondWriterThrows) {
            AtomicFile file(mask);
            // Expected to throw, which skips the second Write and the commit.
            file.fail("the disk is full");
        }
        Write(mask, "new mask");
        // Without old files there is no mask to remove; fs::remove then just returns false, so
        // both rename cases go on alike.
        if (c.failure == Failure::secondRenameFails) {
            // Something takes the target's place after the checks: the rename onto it fails.
            fs::remove(mask);
            fs::create_directory(mask);
            // A file cannot be renamed onto a directory, and with an entry inside, a plain remove
            // cannot clear the directory away either.
            fs::create_directory(fs::path(mask) / "inside");
        }
        set.commit();
    } catch (const ExportError& error) {
        thrown = true;
        // The message must name the file that failed, not the map written before it.
        EXPECT_NE(std::string(error.what()).find("map.flow.png"), std::string::npos) << error.what();
    }
    EXPECT_EQ(thrown, c.failure != Failure::none);
    // The directory put in the mask's place stays under its name; a map that was not there is not.
    std::vector<std::string> names;
    // Names are added in sorted order, as entries() returns them. After a failed rename without
    // old files only map.flow.png, the directory, is expected; after a failed writer without old
    // files the list is empty.
    if (c.failure == Failure::none || c.oldFiles || c.failure == Failure::secondRenameFails)
        names.push_back("map.flow.png");
    if (c.failure == Failure::none || c.oldFiles)
        names.push_back("map.png");
    EXPECT_EQ(folder.entries(), names) << "no temporary is left, no file of a failed set is new";
    // Null means that no map may exist, which the list of names has already checked.
    const char* expectedMap = c.failure == Failure::none ? "new map" : c.oldFiles ? "old map" : nullptr;
    if (expectedMap) {
        EXPECT_EQ(Contents(map), expectedMap);
    }
    // After a failed rename the mask is a directory and has no contents to compare.
    if (c.failure != Failure::secondRenameFails && expectedMap) {
        EXPECT_EQ(Contents(mask), c.failure == Failure::none ? "new mask" : "old mask");
    }
}

// The last argument names each test after its case, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sets, AtomicFileSetTest,
    testing::Values(SetCase{"NewFiles", false, Failure::none}, SetCase{"Replaced", true, Failure::none},
                    SetCase{"WriterThrowsWithoutOldFiles", false, Failure::secondWriterThrows},
                    SetCase{"WriterThrowsOverOldFiles", true, Failure::secondWriterThrows},
                    SetCase{"RenameFailsWithoutOldFiles", false, Failure::secondRenameFails},
                    SetCase{"RenameFailsOverOldFiles", true, Failure::secondRenameFails}),
    [](const testing::TestParamInfo<SetCase>& test) { return test.param.name; });

TEST(AtomicFileSetScopeTest, AFileOutsideAnySetIsRenamedAtOnce) {
    const TemporaryFolder folder;
    {
        AtomicFileSet set;
        Write(folder.file("in-set"), "x");
        EXPECT_EQ(folder.entries().size(), 1u) << "only the temporary until the commit";
    }
    EXPECT_TRUE(folder.entries().empty()) << "an uncommitted set leaves nothing";
    // The set above has gone out of scope, so this also shows that it no longer holds back later
    // files.
    Write(folder.file("alone"), "y");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"alone"});
}

// What stands at the target's place before the export, and what must stand there after it.
struct TargetCase {
    const char* name;
    // Runs before the expected entries are listed, so whatever it creates must survive the export.
    void (*prepare)(const fs::path& target);
    const char* error; // empty: written
};

class AtomicFileTargetTest : public testing::TestWithParam<TargetCase> {
  protected:
    TemporaryFolder folder;
};

TEST_P(AtomicFileTargetTest, KeepsWhatStandsThereOrRefusesIt) {
    const fs::path target = folder.path() / "terrain.stl";
    GetParam().prepare(target);
    // Taken between prepare and the export: in the symlink case it holds both "real" and
    // "terrain.stl".
    std::vector<std::string> after = folder.entries();
    // symlink_status does not follow links, so a link counts as standing there whatever it points
    // to.
    if (!fs::exists(fs::symlink_status(target)))
        after = {"terrain.stl"}; // the one new name
    std::string error;
    try {
        Write(target, "terrain");
    } catch (const ExportError& thrown) {
        error = thrown.what();
    }
    // For the FIFO case the full text is "Can't write", the target's path, then "it is a FIFO, not
    // a regular file". For an empty error the string stays empty, which means nothing was thrown.
    EXPECT_EQ(error, GetParam().error[0] ? "Can't write " + target.string() + ": " + GetParam().error : "");
    EXPECT_EQ(folder.entries(), after) << "no temporary is left";
}

void Mode0600(const fs::path& target) {
    Write(target, "old");
    // Narrower than the rights a new file usually gets, so a replacement that loses the old mode
    // shows up.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
}

void Fifo(const fs::path& target) {
    // A fatal assertion returns only from this helper; the calling test goes on. Opening a FIFO
    // for writing normally blocks until a reader comes, so the export has to refuse it before such
    // an open.
    ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
}

void SymlinkToFile(const fs::path& target) {
    fs::create_directory(target.parent_path() / "real");
    Write(target.parent_path() / "real" / "model.stl", "old");
    // The link text is relative, so it is resolved from the folder holding the link and not from
    // the working directory.
    fs::create_symlink("real/model.stl", target);
}

void Folder(const fs::path& target) {
    fs::create_directory(target);
}

void Nothing(const fs::path&) {}

INSTANTIATE_TEST_SUITE_P(Targets, AtomicFileTargetTest,
                         testing::Values(TargetCase{"NewFile", Nothing, ""},
                                         TargetCase{"Mode0600", Mode0600, ""},
                                         TargetCase{"SymlinkToFile", SymlinkToFile, ""},
                                         TargetCase{"Fifo", Fifo, "it is a FIFO, not a regular file"},
                                         TargetCase{"Folder", Folder, "Is a directory"}),
                         [](const testing::TestParamInfo<TargetCase>& test) { return test.param.name; });

TEST(AtomicFileModeTest, AReplacedFileKeepsItsModeAndALinkStaysALink) {
    const TemporaryFolder folder;
    const fs::path secret = folder.path() / "secret.png";
    Mode0600(secret);
    Write(secret, "new");
    // The mask leaves out special bits such as set-user-id, so just the permission bits are
    // compared.
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = folder.path() / "terrain.stl";
    SymlinkToFile(link);
    Write(link, "new");
    // Needs symlink_status, because fs::status follows the link and would report the file behind
    // it.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    // The new bytes must arrive in the file behind the link.
    EXPECT_EQ(Contents(folder.path() / "real" / "model.stl"), "new");
}

// length counts the whole name, including the four characters of ".stl".
struct NameCase {
    size_t length;
    const char* error;
};

class AtomicFileNameTest : public testing::TestWithParam<NameCase> {};

// Names up to the file system's limit are exported: the temporary beside them has a short name.
TEST_P(AtomicFileNameTest, TakesEveryLegalName) {
    const TemporaryFolder folder;
    // Length 200 gives 196 letters and the extension. A length below 4 would wrap in the
    // subtraction.
    const std::string name = std::string(GetParam().length - 4, 'n') + ".stl";
    std::string error;
    try {
        Write(folder.file(name), "terrain");
    } catch (const ExportError& thrown) {
        error = thrown.what();
    }
    EXPECT_EQ(error, GetParam().error[0] ? "Can't write " + folder.file(name) + ": " + GetParam().error : "");
    EXPECT_EQ(folder.entries().size(), GetParam().error[0] ? 0u : 1u);
}

// At 255 a temporary named by lengthening the target's name would be too long, so that case proves
// the short name. 256 must be refused without leaving an entry.
INSTANTIATE_TEST_SUITE_P(Names, AtomicFileNameTest,
                         testing::Values(NameCase{200, ""}, NameCase{245, ""}, NameCase{255, ""},
                                         NameCase{256, "File name too long"}));

// A process that has ended: its id is free until the system hands it out again.
pid_t EndedProcess() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child still occupies its id.
    waitpid(child, nullptr, 0);
    return child;
}

TEST(TemporaryFilesTest, AnExportRemovesOnlyTheTemporariesOfRunsThatEnded) {
    const TemporaryFolder folder;
    const std::string dead = ".hillscape-tmp-" + std::to_string(EndedProcess()) + "-3";
    // The parent of the test process is running and is another process, so its file must stay.
    const std::string living = ".hillscape-tmp-" + std::to_string(getppid()) + "-0";
    // The last two names have no number where the process id belongs, or lack the prefix, so
    // neither may be taken for a leftover.
    for (const std::string& name : {dead, living, std::string(".hillscape-tmp-x-1"), std::string(".other")})
        std::ofstream(folder.path() / name) << "left";
    // The export does the clean-up itself; no separate call is made.
    Write(folder.file("map.r16"), "map");
    std::vector<std::string> kept{".hillscape-tmp-x-1", living, ".other", "map.r16"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder.entries(), kept);
}

class TemporaryFilesSignalTest : public testing::TestWithParam<int> {};

// SIGTERM or SIGINT in the middle of a write: the process ends by the signal, its temporary is gone.
TEST_P(TemporaryFilesSignalTest, RemovesTheOpenTemporaries) {
    const TemporaryFolder folder;
    const std::string target = folder.file("terrain.glb");
    const pid_t child = fork();
    // The child ends by the signal or by _exit, and neither runs destructors. So its copy of
    // folder does not delete the directory, and AtomicFile's destructor cannot be what removes the
    // temporary.
    if (child == 0) {
        // Called in the child only, so the test process keeps its own signal handling.
        RemoveTemporariesOnTermination();
        AtomicFile file(target);
        file.write("partial", 7);
        ::raise(GetParam());
        // Reached only if the signal did not end the process; the parent then sees a normal exit
        // and the check fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_TRUE(folder.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, TemporaryFilesSignalTest, testing::Values(SIGTERM, SIGINT));

} // namespace
