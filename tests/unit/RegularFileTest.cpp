/*
 * Checks that readers of user files refuse FIFOs, sockets, folders, devices and missing files with
 * a stated cause, and that a read is bounded by its limit and independent of the file afterwards.
 * Each special file is made in a fresh temporary folder and handed to each reader through a small
 * adapter that turns the reader's own way of failing into one string. The reads of special files
 * run under Within, which turns a blocked read into a test failure instead of a stuck test run.
 * The remaining tests compare the bytes read with the bytes written.
 */
#include "image/RegularFile.h"
#include "support/TemporaryFolder.h"
#include "terrain/ElevationImport.h"
#include "terrain/ExportError.h"
#include "terrain/ExportSidecar.h"
#include "terrain/HeightMapImport.h"
#include "terrain/RecipeFile.h"
#include "terrain/SourcePicture.h"
#include "terrain/WorldError.h"
#include "terrain/WorldRecipe.h"

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The stream is a temporary, so it is flushed and closed by the end of the statement and the bytes
// are on file when the function returns.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A read that does not come back within the bound is a hang: a writer is opened to release it.
template <class Read> auto Within(const std::filesystem::path& path, Read read) {
    // The read needs a thread of its own, or nothing would be left to notice that it blocks. The
    // future's destructor waits for that thread too, so giving up without releasing the reader
    // would hang as well.
    auto result = std::async(std::launch::async, read);
    while (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << path << " blocks";
        // Opening a FIFO for writing wakes a reader stuck in its own open, and closing it again
        // gives that reader end of file. With O_NONBLOCK the open fails when no reader is there,
        // instead of blocking this thread too; the loop then waits another 30 seconds.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return result.get();
}

// A row holds a function rather than a path, because the file can be made only once the test's own
// folder exists. The cause has to appear somewhere in the refusal, not equal it.
struct SpecialFile {
    const char* name;
    std::function<std::filesystem::path(const TemporaryFolder&)> make;
    const char* cause;
};

// One reader of user files: what it says of a file it refuses, empty when it takes the file.
struct UserFileReader {
    const char* name;
    // A plain function pointer, so the adapters in the table must be lambdas without captures.
    std::string (*refusal)(const std::string& path);
};

const UserFileReader kUserFileReaders[] = {
    {"Bytes",
     [](const std::string& path) {
         const RegularFileRead read = ReadRegularFile(path, 1024);
         return read.bytes ? std::string() : read.cause;
     }},
    {"SourcePicture",
     [](const std::string& path) {
         const SourcePictureLoad load = LoadSourcePicture(path);
         // The general message is the same for each kind of special file; what tells them apart is
         // in the separate cause, which is returned for the test to match.
         EXPECT_EQ(load.error, "The file selected doesn't seem to be a valid image file. Please try again.");
         return load.picture ? std::string() : load.cause;
     }},
    {"HeightMap",
     [](const std::string& path) {
         const HeightMapOpen open = OpenHeightMap(path);
         return open.map ? std::string() : open.error;
     }},
    {"Elevation",
     [](const std::string& path) {
         const ElevationLoad load = LoadElevation(path, 64, ElevationFit::Resample);
         return load.map ? std::string() : load.error;
     }},
    {"Recipe",
     [](const std::string& path) {
         const RecipeRead read = ReadRecipeFile(path, {});
         return read.recipe ? std::string() : read.error;
     }},
    {"WorldRecipe",
     [](const std::string& path) {
         // This reader reports by throwing. Another type of exception is not caught here: the
         // future carries it to Within, whose get throws it again in the test.
         try {
             LoadWorldRecipe(path);
         } catch (const WorldError& error) {
             return std::string(error.what());
         }
         return std::string();
     }},
};

// One test for each pair of file and reader: 6 files times 6 readers make 36, each with a folder
// of its own.
class RegularFileTest : public testing::TestWithParam<std::tuple<SpecialFile, UserFileReader>> {
  protected:
    TemporaryFolder folder;
};

// Whatever stands in a user file's place is refused at once with its cause, never waited on.
TEST_P(RegularFileTest, IsRefusedWithItsCause) {
    const SpecialFile& file = std::get<0>(GetParam());
    const UserFileReader& reader =
        std::get<1>(GetParam()); // a lambda cannot capture a structured binding in clang 14
    const std::filesystem::path path = file.make(folder);
    // An empty refusal means the reader took the file, and fails the match below because no cause
    // in the table is empty. Capturing by reference works because Within returns only after the
    // read has ended.
    const std::string refusal = Within(path, [&] { return reader.refusal(path); });
    EXPECT_THAT(refusal, testing::HasSubstr(file.cause));
}

std::filesystem::path Fifo(const TemporaryFolder& folder) {
    const std::filesystem::path path = folder.path() / "picture.png";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

// It is bind that creates the file. The name is short because the whole path has to fit sun_path,
// which holds only around a hundred bytes.
std::filesystem::path Socket(const TemporaryFolder& folder) {
    const std::filesystem::path path = folder.path() / "s.png";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(listener); // the socket's file stays
    return path;
}

std::filesystem::path Folder(const TemporaryFolder& folder) {
    std::filesystem::create_directory(folder.path() / "pictures.png");
    return folder.path() / "pictures.png";
}

std::filesystem::path Missing(const TemporaryFolder& folder) {
    return folder.path() / "absent.png";
}

// Under a picture's name, which every reader takes for one.
std::filesystem::path Device(const TemporaryFolder& folder) {
    const std::filesystem::path link = folder.path() / "zero.png";
    // The device never reaches end of file, so a reader that tried to read it whole would not come
    // back. Linking to it needs no special rights, unlike making a device file.
    std::filesystem::create_symlink("/dev/zero", link);
    return link;
}

// The expected cause is that of the FIFO itself, so a reader has to judge what the link leads to,
// not the link.
std::filesystem::path LinkToFifo(const TemporaryFolder& folder) {
    const std::filesystem::path link = folder.path() / "link.png";
    std::filesystem::create_symlink(Fifo(folder), link);
    return link;
}

// An export merges its sections into the JSON beside it: a FIFO there is refused, not waited on.
TEST(RegularFileSidecarTest, AFifoInTheSidecarsPlaceIsRefusedAtOnce) {
    TemporaryFolder folder;
    ASSERT_EQ(::mkfifo(folder.file("map.json").c_str(), 0600), 0);
    // Within gets the path of the JSON file, not of the picture, since that is the FIFO a blocked
    // reader would have to be released from.
    const std::string failure = Within(folder.file("map.json"), [&] {
        try {
            WriteSidecarSection(folder.file("map.png"), "map", nlohmann::json::object());
        } catch (const ExportError& error) {
            return std::string(error.what());
        }
        return std::string();
    });
    EXPECT_THAT(failure, testing::HasSubstr("map.json"));
}

const SpecialFile kSpecialFiles[] = {
    {"Fifo", Fifo, "it is a FIFO, not a regular file"},
    {"LinkToFifo", LinkToFifo, "it is a FIFO, not a regular file"},
    {"Socket", Socket, "it is a socket, not a regular file"},
    {"Folder", Folder, "it is a folder"},
    {"Device", Device, "it is a device, not a regular file"},
    {"Missing", Missing, "No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Files, RegularFileTest,
                         testing::Combine(testing::ValuesIn(kSpecialFiles),
                                          testing::ValuesIn(kUserFileReaders)),
                         [](const testing::TestParamInfo<RegularFileTest::ParamType>& test) {
                             // Gives names such as LinkToFifo_Elevation. GoogleTest accepts only
                             // letters, digits and underscores here and requires each name to be
                             // unique, which also binds the name fields of both tables.
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

struct Length {
    size_t fileLength;
    size_t limit;
    bool longerThanLimit;
};

class RegularFileLengthTest : public testing::TestWithParam<Length> {};

// The limit bounds what is read, whatever the file's length; a file of exactly the limit is whole.
TEST_P(RegularFileLengthTest, ReadsAtMostTheLimit) {
    const TemporaryFolder folder;
    // The pattern has no short period, so a block read twice or skipped shows up: i * 7 alone
    // repeats every 256 bytes, but i / 251 shifts it, making byte 0 a 0 and byte 256 a 1.
    std::string bytes(GetParam().fileLength, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteBytes(folder.path() / "file", bytes);
    const RegularFileRead read = ReadRegularFile(folder.path() / "file", GetParam().limit);
    ASSERT_TRUE(read.bytes) << read.cause;
    EXPECT_EQ(read.longerThanLimit, GetParam().longerThanLimit);
    // With 17 bytes and a limit of 16, the first 16 are kept and longerThanLimit is set; a file
    // over the limit is cut, not refused.
    const size_t kept = std::min(GetParam().fileLength, GetParam().limit);
    EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), bytes.substr(0, kept));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RegularFileLengthTest,
                         testing::Values(Length{0, 16, false}, Length{15, 16, false}, Length{16, 16, false},
                                         Length{17, 16, true}, Length{200000, 70000, true},
                                         Length{200000, 200000, false}, Length{200001, 200000, true}));

// What was read is ours: a file cut short or rewritten afterwards cannot reach it (a mapping of
// the file would fault on the pages that are gone).
TEST(RegularFileCopyTest, SurvivesTheFileShrinking) {
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path() / "picture.tif";
    const std::string bytes(1 << 20, 'x');
    WriteBytes(path, bytes);
    const RegularFileRead read = ReadRegularFile(path, bytes.size());
    ASSERT_TRUE(read.bytes);
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(std::string(read.bytes->begin(), read.bytes->end()), bytes);
}

} // namespace
