// Every kind of bad input the viewer reads, and what the user sees: a broken mesh file ends the
// program with its message; a bad picture is an alert, and nothing the terrain holds changes.
#include "engine/Bzip2.h"
#include "engine/Octree.h"
#include "support/BadFiles.h"
#include "support/OctreeFixtures.h"
#include "support/TerrainWorld.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {
// The node table starts right behind the header, so this is also the offset of node 0.
constexpr size_t kHeader = sizeof(octree_struct);

Bytes Quadrant() {
    return EncodeOctree(QuadrantMesh());
}

// The quadrant mesh with one field of node n (or of the header, for n < 0) set to value.
template <typename T> Bytes QuadrantWith(int n, size_t field, T value) {
    // T must be the field's own type, because sizeof value bytes are overwritten. A plain int put
    // into childIndex5 would also change the two bytes after it, so the cases name uint16_t or
    // uint32_t.
    Bytes bytes = Quadrant();
    size_t offset = n < 0 ? field : kHeader + n * sizeof(octree_node) + field;
    std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

// length must not exceed bytes.size(); the iterator would otherwise run past the end.
Bytes Prefix(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}

// One case of the mesh test. The type is passed on as the resource's extension, and a null type
// also selects the message for a missing mesh.
struct BrokenMesh {
    const char* what;
    const char* type;            // "octree", "octree.bz2", or nullptr for no file at all
    std::function<Bytes()> make; // made only when its case runs: a death test reruns the cases before it
    uint64_t sparseLength = 0;   // when set, the file is stretched to this length without writing it
};

// A 64 GiB file that takes no room on disk: it once took all the memory the loader could get.
constexpr uint64_t kSparse64GiB = uint64_t{64} << 30;

// For bytes cheap enough to build along with the table. The function keeps its own copy, so the
// argument may be a temporary.
std::function<Bytes()> Given(Bytes bytes) {
    return [bytes] { return bytes; };
}

Bytes LastIndexNine() {
    Bytes bytes = Quadrant();
    // The second byte from the end is the low byte of the last 16-bit index. With 9 vertices the
    // highest valid index is 8, so 9 is the smallest one that must be refused.
    bytes[bytes.size() - 2] = 9; // of 9 vertices
    return bytes;
}

Bytes CompressedWithFlippedByte() {
    Bytes bytes = Bzip2Compress(Quadrant());
    // Changes a single bit halfway through the stream and leaves the length as it was, unlike the
    // case that is cut short.
    bytes[bytes.size() / 2] ^= 0x40;
    return bytes;
}

const char* const kMesh = "grid_16";

TEST(BadInput, BrokenMeshFilesEndTheProgramWithTheirMessage) {
    // Made once, outside the table, because the cut case needs its size as well as its bytes and
    // the 64 GiB case uses it again.
    const Bytes compressed = Bzip2Compress(Quadrant());
    const BrokenMesh cases[] = {
        {"no file", nullptr, Given({})},
        {"empty", "octree", Given({})},
        {"header cut short", "octree", Given(Prefix(Quadrant(), kHeader - 1))},
        {"magic in the other byte order", "octree", Given(QuadrantWith<uint32_t>(-1, 0, 0x626c616d))},
        {"no node", "octree", Given(QuadrantWith<uint32_t>(-1, 4, 0))},
        {"65536 nodes", "octree", Given(QuadrantWith<uint32_t>(-1, 4, 65536))},
        {"vertex count beyond the file", "octree", Given(QuadrantWith<uint32_t>(-1, 8, 0xffffffff))},
        {"face array cut short", "octree", Given(Prefix(Quadrant(), Quadrant().size() - 1))},
        {"child index past the table", "octree",
         Given(QuadrantWith<uint16_t>(0, offsetof(octree_node, childIndex5), 9))},
        {"root as a child", "octree",
         Given(QuadrantWith<uint16_t>(0, offsetof(octree_node, childIndex2), 0))},
        {"node reached twice", "octree",
         Given(QuadrantWith<uint16_t>(0, offsetof(octree_node, childIndex3), 1))},
        {"root range past the face array", "octree",
         Given(QuadrantWith<uint32_t>(0, offsetof(octree_node, firstFace), 1))},
        {"child range outside its parent", "octree",
         Given(QuadrantWith<uint32_t>(2, offsetof(octree_node, firstFace), 0xfffffff0))},
        {"vertex index not below the vertex count", "octree", LastIndexNine},
        {"bzip2 of a broken file", "octree.bz2", Given(Bzip2Compress(Prefix(Quadrant(), 40)))},
        {"bzip2 cut short", "octree.bz2", Given(Prefix(compressed, compressed.size() - 10))},
        {"bzip2 with a flipped byte", "octree.bz2", CompressedWithFlippedByte},
        {"not bzip2 at all", "octree.bz2", Given({'B', 'Z', 'h', '9', 0, 0, 0})},
        {"bzip2 bomb past the limit", "octree.bz2", [] { return Bzip2Zeros(kBunzip2DefaultLimit + 1); }},
        {"64 GiB octree", "octree", Given(Quadrant()), kSparse64GiB},
        {"64 GiB bzip2", "octree.bz2", Given(compressed), kSparse64GiB},
        {"one byte past the largest mesh", "octree", Given(Quadrant()), kOctreeFileLimit + 1},
    };
    // The anchors at both ends keep a longer text that merely contains these words from passing.
    const std::string invalid =
        std::string("^Error: the file named ") + kMesh + " doesn't seem to be a valid octree$";
    for (const BrokenMesh& c : cases) {
        // Chosen again for each case: all of them use one mesh name under two extensions, and the
        // file of one case must not stand in for that of the next.
        testPlatform().useTemporaryResources();
        if (c.type != nullptr) {
            WriteResource(kMesh, c.type, c.make());
        }
        // The stretching follows the writing, so the file begins with a good mesh or stream and
        // reads as zeros after it. Only the length is wrong.
        if (c.sparseLength != 0) {
            std::filesystem::resize_file(
                testPlatform().resourceDirectory() / (std::string(kMesh) + "." + c.type), c.sparseLength);
        }
        const std::string message =
            c.type == nullptr ? std::string("^Error: there is no octree named: ") + kMesh + "$" : invalid;
        // The constructor runs in a child process, so its exit with status 1 ends the child alone
        // and the loop goes on; the message is matched against what the child wrote to stderr.
        EXPECT_EXIT(Octree{kMesh}, testing::ExitedWithCode(1), message) << c.what;
    }
    // Later tests in this process load the real meshes again.
    testPlatform().useBuildResources();
}

// One case of the picture test. Because make returns a path and not bytes, a missing file and a
// folder fit in the same table.
struct BadPicture {
    const char* what;
    std::function<std::string(const std::filesystem::path& folder)> make; // returns the path to pick
    const char* message;
};

const char* const kNotAnImage = "The file selected doesn't seem to be a valid image file. Please try again.";
// Expected ahead of the size message when both apply: the 2048 x 1024 case is oblong and also over
// 1024.
const char* const kNotSquare = "The image selected isn't square. Please try again.";
const char* const kTooBig = "The image selected is too big (max. 1024x1024). Please try again.";
const char* const kNotPowerOfTwo =
    "The image selected doesn't have power-of-two dimensions (at 72 DPI!!). Please try again.";

std::string Write(const std::filesystem::path& path, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

// Nothing is written until the case runs and passes its folder. The bytes are copied into the
// function, but name is kept as a pointer and has to outlive it, as a literal does.
std::function<std::string(const std::filesystem::path&)> File(const char* name, Bytes bytes) {
    return [name, bytes](const std::filesystem::path& folder) { return Write(folder / name, bytes); };
}

// A file of bytes stretched to length without writing the rest, so a test can afford it.
std::function<std::string(const std::filesystem::path&)> SparseFile(const char* name, Bytes bytes,
                                                                    uint64_t length) {
    // Used for the 5000 x 5000 PPM: 75,000,015 bytes long, past 64 MiB (67,108,864), though only
    // its header is written.
    return [name, bytes, length](const std::filesystem::path& folder) {
        const std::string path = Write(folder / name, bytes);
        std::filesystem::resize_file(path, length);
        return path;
    };
}

// Takes a copy, so the good picture stays usable for the other cases and for the state built
// before each of them.
Bytes FlippedInTheMiddle(Bytes bytes) {
    bytes[bytes.size() / 2] ^= 0xff;
    return bytes;
}

TEST(BadInput, BadPicturesAreAlertsThatChangeNothing) {
    TerrainWorld& world = SharedTerrainWorld();
    FractalTerrain& terrain = *world.terrain;
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bad-pictures-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const Bytes good = GreyPng(32, 32);
    const BadPicture cases[] = {
        {"text", File("notes.png", {'h', 'e', 'l', 'l', 'o'}), kNotAnImage},
        {"empty file", File("empty.png", {}), kNotAnImage},
        {"no such file", [](const auto& f) { return (f / "missing.png").string(); }, kNotAnImage},
        {"a folder", [](const auto& f) { return f.string(); }, kNotAnImage},
        {"PNG cut in half", File("half.png", Prefix(good, good.size() / 2)), kNotAnImage},
        {"PNG with damaged data", File("damaged.png", FlippedInTheMiddle(good)), kNotAnImage},
        {"PNG claiming 0 x 0", File("zero.png", PngClaimingSize(0, 0)), kNotAnImage},
        {"JPEG with an oversized Huffman table", File("huffman.jpg", JpegWithOversizedHuffmanTable()),
         kNotAnImage},
        {"PGM with an overflowing width", File("wide.pgm", PgmWithOverflowingWidth()), kNotAnImage},
        {"Radiance HDR cut short (hung the old decoder)", File("cut.hdr", HdrCutShort()), kNotAnImage},
        {"JPEG scan with undefined Huffman tables", File("undefined.jpg", JpegWithUndefinedHuffmanTable()),
         kNotAnImage},
        {"Photoshop file with a float matte", File("matte.psd", PsdWithFloatMatte()), kNotAnImage},
        {"PNG claiming 100000 x 100000", File("claims-100000.png", PngClaimingSize(100000, 100000)), kTooBig},
        {"5000 x 5000 PPM over 64 MiB", SparseFile("large.ppm", PpmHeader(5000, 5000), 5000 * 5000 * 3 + 15),
         kTooBig},
        {"64 x 32", File("wide.png", GreyPng(64, 32)), kNotSquare},
        {"2048 x 1024 claimed", File("claims-wide.png", PngClaimingSize(2048, 1024)), kNotSquare},
        {"2048 x 2048 claimed", File("claims-big.png", PngClaimingSize(2048, 2048)), kTooBig},
        {"16384 x 16384 claimed", File("claims-huge.png", PngClaimingSize(16384, 16384)), kTooBig},
        {"1000 x 1000 claimed", File("claims-1000.png", PngClaimingSize(1000, 1000)), kNotPowerOfTwo},
        {"12 x 12", File("twelve.png", GreyPng(12, 12)), kNotPowerOfTwo},
    };
    for (const BadPicture& c : cases) {
        // A known state first: the 32 x 32 picture, built at 2 steps.
        testPlatform().clear();
        // The answer has to be queued before chooseSourceImage opens the panel, which item 4 of
        // the popup leads to.
        testPlatform().openPanelAnswers.push_back(Write(folder / "previous.png", good));
        terrain.sourcePopup.selectItemAtIndex(4);
        terrain.chooseSourceImage(&terrain);
        // Two doublings of the 32 samples a side give the 128 that the hook expects as
        // heightMapSize.
        terrain.recipe().subdivisionSteps = 2;
        terrain.rebuild(&terrain);
        // Copies, not references: they must still hold the old values if the bad picture does
        // alter the terrain.
        const std::vector<float> samples = terrain.sourceImage;
        const std::vector<float> heightMap = terrain.heightMap;

        // Forgets the panel request of the setup, which would otherwise make the count below 3
        // instead of 2.
        testPlatform().clear();
        testPlatform().openPanelAnswers = {c.make(folder), std::nullopt}; // the bad file, then cancel
        int shown = 0;
        // Compares the terrain while the alert is being shown, so a change that was undone only
        // after the cancel would still be caught. The hook refers to locals of this pass and must
        // not be called once the pass has ended.
        testPlatform().alertHook = [&](const RecordedAlert& alert) {
            ++shown;
            EXPECT_EQ(alert.title, "Fractal Terrain") << c.what;
            EXPECT_EQ(alert.message, c.message) << c.what;
            EXPECT_EQ(alert.button, "OK") << c.what;
            EXPECT_FALSE(alert.critical) << c.what;
            EXPECT_EQ(terrain.sourceImageSize, 32) << c.what;
            EXPECT_EQ(terrain.sourceImage, samples) << c.what;
            EXPECT_EQ(terrain.recipe().subdivisionSteps, 2) << c.what;
            EXPECT_EQ(terrain.heightMapSize, 128) << c.what;
            EXPECT_EQ(terrain.heightMap, heightMap) << c.what;
        };
        terrain.sourcePopup.selectItemAtIndex(4);
        terrain.chooseSourceImage(&terrain);
        // Also proves that the checks in the hook ran; without an alert they would be skipped and
        // the case would pass unnoticed.
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_EQ(testPlatform().openPanelRequests.size(), 2u) << c.what; // asked again, then cancelled
        // Item 4 was selected just before, so finding 0 here shows that the cancel moved the
        // selection back.
        EXPECT_EQ(terrain.sourcePopup.indexOfSelectedItem(), 0) << c.what;
    }
    testPlatform().clear();
    std::filesystem::remove_all(folder);
}
} // namespace
