/*
 * Makes height-map and mesh exports fail in known ways and checks both the exact error text and
 * what is left in the folder afterwards. The ExportFailure tests run once for each name in kNames:
 * Export picks the exporter from the path, and ErrorOf turns the thrown ExportError into text to
 * compare. Two tests change state of the whole process, so the file size limit is put back by a
 * scope guard and the switch of user happens in a child process. A second parameterised suite
 * feeds non-finite heights to the formats that ExportFormats() lists.
 */
#include "terrain/ExportError.h"
#include "terrain/TerrainExport.h"

#include "support/ExportFixtures.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Built on the first call and kept until the program ends, so a view of it stays usable during
// every export.
const ExportFixture& Map() {
    static const ExportFixture map = NoisyHeightMap();
    return map;
}

// Every export the viewer and the batch mode can make.
void Export(const std::string& path) {
    // Whatever is not a height-map format goes to the mesh exporter: out.tif finds a format here,
    // out.glb gives null and becomes a mesh.
    if (ExportFormatForPath(path, ExportKind::heightMap) != nullptr) {
        ExportHeightMap(path, Map().view());
    } else {
        ExportMesh(path, Map().view(), MeshSettings{});
    }
}

const char* const kNames[] = {"out.png", "out.r16", "out.tif", "out.glb", "out.stl"};

// Other exception types pass through and fail the test on their own. When nothing is thrown, the
// failure is recorded and the empty result also fails the caller's comparison.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ExportError& error) {
        return error.what();
    }
    // FAIL() would not compile here, because it returns without a value.
    ADD_FAILURE() << "no ExportError";
    return {};
}

std::string Contents(const std::string& path) {
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Lowers the largest file this process may write (the kernel answers a write beyond it with EFBIG,
// as a full disk answers with ENOSPC) and restores it afterwards.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // Must come before the limit is lowered: the default action of SIGXFSZ ends the process,
        // and only with the signal ignored does the write return EFBIG.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        // Only the soft limit changes. A process without privileges could not raise a lowered hard
        // limit again.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so there is no moment with a low limit and a
        // deadly signal.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }

  private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

class ExportFailure : public testing::TestWithParam<const char*> {
  protected:
    TemporaryFolder folder;
    // Needs folder to be constructed already, so it has to stay declared after it.
    std::string path = folder.file(GetParam());
};

TEST_P(ExportFailure, FolderInTheWayIsReportedAndLeftAlone) {
    // A directory holds the very name the export wants. The last check also shows that no
    // temporary file stays beside it.
    std::filesystem::create_directory(path);
    EXPECT_EQ(ErrorOf([&] { Export(path); }), "Can't write " + path + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_THAT(folder.entries(), ElementsAre(GetParam()));
}

TEST_P(ExportFailure, MissingFolderIsReported) {
    const std::string missing = folder.file("missing/") + GetParam();
    EXPECT_EQ(ErrorOf([&] { Export(missing); }), "Can't write " + missing + ": No such file or directory");
    // An empty folder shows that the exporter did not create the absent parent itself.
    EXPECT_TRUE(folder.entries().empty());
}

TEST_P(ExportFailure, WriteThatFailsHalfwayKeepsThePreviousFileAndLeavesNoTemporary) {
    // The unnamed stream is destroyed at the end of this statement, so the old content is on disk
    // before the export starts.
    std::ofstream(path) << "previous";
    // Declared outside the block so that the limit is lifted before the checks run. The exported
    // data must exceed 512 bytes in every format, or no write would fail.
    std::string error;
    {
        FileSizeLimit limit(512);
        error = ErrorOf([&] { Export(path); });
    }
    EXPECT_EQ(error, "Can't write " + path + ": File too large");
    EXPECT_EQ(Contents(path), "previous");
    EXPECT_THAT(folder.entries(), ElementsAre(GetParam()));
}

// Runs in a child process: as a user who may not write into the folder (root may write anywhere, so
// a root run becomes "nobody"), exports and exits with 0 when the error is the expected one.
[[noreturn]] void ExportWithoutWritePermission(const std::string& path) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Exit code 2 tells a failed switch of user from a wrong error text, which gives 1.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        std::_Exit(2);
    }
    const std::string error = ErrorOf([&] { Export(path); });
    // EXPECT_EXIT matches its pattern against the child's stderr, and a mismatch shows the actual
    // text there. stderr is unbuffered, so _Exit loses nothing.
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(error == "Can't write " + path + ": Permission denied" ? 0 : 1);
}

TEST_P(ExportFailure, FolderWithoutWritePermissionIsReported) {
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // A child that became another user must still be able to enter the folder. Otherwise the
    // refusal could come from reaching it and not from writing into it.
    std::filesystem::permissions(folder.path(),
                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    EXPECT_EXIT(ExportWithoutWritePermission(path), testing::ExitedWithCode(0), "Permission denied");
    // Given back in the parent, since an ordinary user can't delete entries from a folder without
    // write permission. EXPECT_EXIT doesn't return on failure, so this line is reached either way.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(folder.entries().empty());
}

TEST_P(ExportFailure, SuccessReplacesAnOlderFileAndLeavesOnlyIt) {
    std::ofstream(path) << "previous";
    Export(path);
    EXPECT_GT(Contents(path).size(), std::string("previous").size());
    EXPECT_THAT(folder.entries(), ElementsAre(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportFailure, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<const char*>& test) {
                             // Cuts the four characters "out.", so out.png becomes the test name
                             // png. Test names must be unique and can't contain a dot.
                             return std::string(test.param).substr(4);
                         });

TEST(ExportFormat, FollowsTheExtensionInAnyCaseAndRefusesOthers) {
    const auto usual = [](const std::string& path, ExportKind kind) {
        const ExportFormat* format = ExportFormatForPath(path, kind);
        // Returns the first extension of the format found, which is why b.Tiff is expected to give
        // .tif.
        return format != nullptr ? format->extensions.front() : "none";
    };
    EXPECT_EQ(usual("a/b.PNG", ExportKind::heightMap), ".png");
    EXPECT_EQ(usual("b.Tiff", ExportKind::heightMap), ".tif");
    EXPECT_EQ(usual("b.tif", ExportKind::heightMap), ".tif");
    EXPECT_EQ(usual("b.r16", ExportKind::heightMap), ".r16");
    EXPECT_EQ(usual("b.GLB", ExportKind::mesh), ".glb");
    EXPECT_EQ(usual("b.stl", ExportKind::mesh), ".stl");
    EXPECT_EQ(usual("b.glb", ExportKind::heightMap), "none");
    EXPECT_EQ(usual("b.png", ExportKind::mesh), "none");
    EXPECT_EQ(usual("png", ExportKind::heightMap), "none");

    // Names with an unknown ending are refused with the list of endings for that kind of export,
    // and the folder stays empty.
    TemporaryFolder folder;
    const std::string jpeg = folder.file("out.jpg");
    EXPECT_EQ(ErrorOf([&] { ExportHeightMap(jpeg, Map().view()); }),
              "Can't write " + jpeg + ": the file name must end in .png, .r16, .tif, .tiff or .exr");
    const std::string obj = folder.file("out.obj");
    EXPECT_EQ(ErrorOf([&] { ExportMesh(obj, Map().view(), MeshSettings{}); }),
              "Can't write " + obj + ": the file name must end in .glb or .stl");
    EXPECT_TRUE(folder.entries().empty());
}

} // namespace

namespace {

class NonFiniteExportTest : public testing::TestWithParam<const char*> {};

// A height map holding a NaN or an infinity is refused by every format, and nothing is written.
TEST_P(NonFiniteExportTest, IsRefusedAndWritesNothing) {
    const TemporaryFolder folder;
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        std::vector<float> samples(16 * 16, 0.5f);
        // Index 37 is row 2, column 5 of the 16 by 16 map, so a check of the borders or corners
        // alone would miss it.
        samples[37] = bad;
        const std::string path = folder.file(std::string("terrain") + GetParam());
        const HeightMapView map{samples, 16};
        // Asks for a mesh format first and takes the height-map exporter for the rest.
        const ExportKind kind =
            ExportFormatForPath(path, ExportKind::mesh) ? ExportKind::mesh : ExportKind::heightMap;
        try {
            kind == ExportKind::mesh ? ExportMesh(path, map, MeshSettings{}) : ExportHeightMap(path, map);
            ADD_FAILURE() << path << " was written with " << bad;
        } catch (const ExportError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Can't write " + path + ": the heights are not all finite numbers");
        }
        EXPECT_TRUE(folder.entries().empty());
    }
}

// The pointers refer to the formats' own strings, so they are good only as long as the list from
// ExportFormats() lives.
std::vector<const char*> EveryExtension() {
    std::vector<const char*> extensions;
    for (const ExportFormat& format : ExportFormats())
        extensions.push_back(format.extensions.front().c_str());
    return extensions;
}

// A format added to the list is tested without a change here. The name skips the leading dot, so
// .png becomes png.
INSTANTIATE_TEST_SUITE_P(Formats, NonFiniteExportTest, testing::ValuesIn(EveryExtension()),
                         [](const testing::TestParamInfo<const char*>& test) {
                             return std::string(test.param + 1);
                         });

} // namespace
