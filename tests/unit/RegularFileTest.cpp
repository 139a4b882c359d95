#include "image/RegularFile.h"
#include "support/TemporaryFolder.h"
#include "terrain/SourcePicture.h"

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

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A read that does not come back within the bound is a hang: a writer is opened to release it.
template <class Read> auto Within(const std::filesystem::path& path, Read read) {
    auto result = std::async(std::launch::async, read);
    while (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << path << " blocks";
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return result.get();
}

struct SpecialFile {
    const char* name;
    std::function<std::filesystem::path(const TemporaryFolder&)> make;
    const char* cause;
};

class RegularFileTest : public testing::TestWithParam<SpecialFile> {
  protected:
    TemporaryFolder folder;
};

// Whatever stands in a picture's place is refused at once with its cause, never waited on.
TEST_P(RegularFileTest, IsRefusedWithItsCause) {
    const std::filesystem::path path = GetParam().make(folder);
    const RegularFileRead read = Within(path, [&] { return ReadRegularFile(path, 1024); });
    EXPECT_FALSE(read.bytes);
    EXPECT_EQ(read.cause, GetParam().cause);
    const SourcePictureLoad load = Within(path, [&] { return LoadSourcePicture(path); });
    EXPECT_FALSE(load.picture);
    EXPECT_EQ(load.error, "The file selected doesn't seem to be a valid image file. Please try again.");
    EXPECT_EQ(load.cause, GetParam().cause);
}

std::filesystem::path Fifo(const TemporaryFolder& folder) {
    const std::filesystem::path path = folder.path() / "picture.png";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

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

std::filesystem::path Device(const TemporaryFolder&) {
    return "/dev/zero";
}

std::filesystem::path LinkToFifo(const TemporaryFolder& folder) {
    const std::filesystem::path link = folder.path() / "link.png";
    std::filesystem::create_symlink(Fifo(folder), link);
    return link;
}

INSTANTIATE_TEST_SUITE_P(Files, RegularFileTest,
                         testing::Values(SpecialFile{"Fifo", Fifo, "it is a FIFO, not a regular file"},
                                         SpecialFile{"LinkToFifo", LinkToFifo,
                                                     "it is a FIFO, not a regular file"},
                                         SpecialFile{"Socket", Socket, "it is a socket, not a regular file"},
                                         SpecialFile{"Folder", Folder, "it is a folder"},
                                         SpecialFile{"Device", Device, "it is a device, not a regular file"},
                                         SpecialFile{"Missing", Missing, "No such file or directory"}),
                         [](const testing::TestParamInfo<SpecialFile>& test) { return test.param.name; });

struct Length {
    size_t fileLength;
    size_t limit;
    bool longerThanLimit;
};

class RegularFileLengthTest : public testing::TestWithParam<Length> {};

// The limit bounds what is read, whatever the file's length; a file of exactly the limit is whole.
TEST_P(RegularFileLengthTest, ReadsAtMostTheLimit) {
    const TemporaryFolder folder;
    std::string bytes(GetParam().fileLength, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteBytes(folder.path() / "file", bytes);
    const RegularFileRead read = ReadRegularFile(folder.path() / "file", GetParam().limit);
    ASSERT_TRUE(read.bytes) << read.cause;
    EXPECT_EQ(read.longerThanLimit, GetParam().longerThanLimit);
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
