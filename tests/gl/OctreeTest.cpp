/*
 * Writes octree files to a temporary resource folder, loads them as Octree objects and checks what
 * reaches GL: buffers are read back, primitives counted with queries, triangles captured by
 * transform feedback and lines by feedback mode. The tests steer loading and drawing through
 * globalInfo and globalSettings, which the fixture saves and restores. The vendor is set before an
 * Octree is built, because it decides the index width; settings and view are set before each draw.
 * Broken files are loaded in child processes that must exit with an error.
 */
#include "engine/Octree.h"
#include "engine/Bzip2.h"
#include "engine/FrustumCulling.h"
#include "engine/Globals.h"
#include "engine/LoadShaders.h"
#include "engine/Platform.h"
#include "support/HeadlessContext.h"
#include "support/OctreeFixtures.h"
#include "support/TestPlatform.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>

namespace {
class OctreeGL : public testing::Test {
  protected:
    void SetUp() override {
        // Saved before anything below changes them; setProjection already writes to globalInfo.
        savedInfo = globalInfo;
        savedSettings = globalSettings;
        globalSettings = {};
        testPlatform().clear();
        testPlatform().useTemporaryResources();
        glViewport(0, 0, kHeadlessWidth, kHeadlessHeight);
        setProjection(glm::perspective(glm::radians(60.0f), 1.6f, 1.0f, 2000.0f));
        // The small z offset keeps the line of sight from being parallel to the up vector, for
        // which lookAt has no answer.
        view(glm::lookAt(glm::vec3(0, 600, 0.01f), glm::vec3(0), glm::vec3(0, 1, 0)));
    }

    void TearDown() override {
        testPlatform().useBuildResources();
        globalInfo = savedInfo;
        globalSettings = savedSettings;
        glUseProgram(0);
        // Comes last, so a GL error left by the test or by the cleanup above fails that test
        // instead of surfacing in the next one.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The projection lives both in globalInfo and in GL's matrix stack, so the two are set
    // together. The matrix mode is left at GL_MODELVIEW, which view() depends on.
    static void setProjection(const matrix44f& projection) {
        globalInfo.projectionMatrix = projection;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(glm::value_ptr(projection));
        glMatrixMode(GL_MODELVIEW);
    }

    static void view(const matrix44f& modelview) { glLoadMatrixf(glm::value_ptr(modelview)); }

    // Triangles, and lines, that a draw sends.
    static GLuint trianglesDrawn(const std::function<void()>& draw) {
        GLuint query = 0;
        glGenQueries(1, &query);
        // This query counts primitives before clipping, so triangles outside the view count as
        // long as they are sent. Lines count too.
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint count = 0;
        // Asking for the result waits until the GPU has finished the draw.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &count);
        glDeleteQueries(1, &query);
        return count;
    }

    _Info savedInfo{};
    Settings savedSettings{};
};

// A triangle has three indices, so it takes 6 bytes with 16-bit indices and 12 with 32-bit ones.
struct WidthCase {
    uint32_t vertexCount;
    int32_t gpuVendor;
    GLint bytesPerTriangle;
};

TEST_F(OctreeGL, IndexBufferWidthFollowsVertexCountAndVendor) {
    const uint32_t faces = 50;
    // The limit lies between 65535 and 65536 vertices, and both sides are tried. Vendor 1 gets
    // 32-bit indices even for the smaller mesh.
    for (WidthCase c : {WidthCase{65535, 2, 6}, WidthCase{65535, 1, 12}, WidthCase{65536, 1, 12},
                        WidthCase{65536, 2, 12}}) {
        globalInfo.gpuVendor = c.gpuVendor;
        OctreeContents contents = LeafMesh(c.vertexCount, faces);
        WriteResource("leaf", "octree", EncodeOctree(contents));
        Octree mesh("leaf");
        EXPECT_EQ(mesh.indexType(), c.bytesPerTriangle == 6 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indexVBOName());
        GLint size = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // 50 faces give 300 bytes with narrow indices and 600 with wide ones.
        EXPECT_EQ(size, static_cast<GLint>(faces) * c.bytesPerTriangle)
            << c.vertexCount << " " << c.gpuVendor;
        std::vector<uint32_t> indices(3 * faces);
        if (c.bytesPerTriangle == 6) {
            // Narrow indices are widened here, so that one comparison with the file's indices
            // serves both widths.
            std::vector<uint16_t> narrow(3 * faces);
            glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, narrow.data());
            std::copy(narrow.begin(), narrow.end(), indices.begin());
        } else {
            glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, indices.data());
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        EXPECT_EQ(indices, contents.indices);
    }
}

// The triangles a draw sends, each as its three object-space corners in drawing order, captured
// with transform feedback.
using Triangle = std::array<glm::vec3, 3>;
// Capacity is the most triangles kept; GL drops any beyond it. The draw must send triangles only
// and leave the current program alone, as GL allows neither lines nor a program change during this
// capture.
std::vector<Triangle> TrianglesSent(const std::function<void()>& draw, size_t capacity) {
    GLuint program = LoadShaders(
        "varying vec3 corner; void main() { corner = gl_Vertex.xyz; gl_Position = ftransform(); }",
        "void main() { gl_FragColor = vec4(1.0); }", std::nullopt);
    const char* varyings[] = {"corner"};
    glTransformFeedbackVaryings(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
    // Varyings chosen for capture take effect at the next link, so the program LoadShaders already
    // linked is linked again.
    glLinkProgram(program);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    // Each corner is three floats, so a triangle takes 36 bytes, the same layout as Triangle; 8192
    // of them need 294912 bytes.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(capacity * sizeof(Triangle)), nullptr,
                 GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    GLuint query = 0;
    glGenQueries(1, &query);
    glUseProgram(program);
    // Capture happens before rasterization, so nothing needs to reach the framebuffer.
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
    glBeginTransformFeedback(GL_TRIANGLES);
    draw();
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    glUseProgram(0);
    GLuint written = 0;
    // Waits for the draw to finish, so the buffer is complete when it is read below.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &written);
    std::vector<Triangle> triangles(std::min<size_t>(written, capacity));
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                       static_cast<GLsizeiptr>(triangles.size() * sizeof(Triangle)), triangles.data());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    glDeleteQueries(1, &query);
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    return triangles;
}

// Vendor 2 keeps grid_64's 16-bit indices, so the node's first index sits at a 2-byte offset; vendor 1
// gets them widened to 32 bits. Either way the culled draw sends exactly the quadrant's own triangles.
TEST_F(OctreeGL, CullingDrawsOnlyTheVisibleQuadrant) {
    // The fixture has switched to an empty temporary folder, so the built grid must be brought in.
    testPlatform().copyBuildResource("grid_64.octree");
    const matrix44f overview = glm::lookAt(glm::vec3(0, 600, 0.01f), glm::vec3(0), glm::vec3(0, 1, 0));
    // Straight down onto the middle of the quadrant at x, z < 0, which is node 1 and starts at the
    // first face, and onto the one at x, z > 0, whose faces start later in the index buffer.
    const matrix44f quarter =
        glm::lookAt(glm::vec3(-128, 100, -128), glm::vec3(-128, 0, -128), glm::vec3(0, 0, -1));
    // From 100 units up, a 60 degree view with aspect 1.6 reaches about 57.7 units each way in z
    // and 92.4 in x at height 0. Around 128 that spans 35.6 to 220.4 in x, well inside a quadrant
    // that runs from 0 to 256.
    const matrix44f farQuarter =
        glm::lookAt(glm::vec3(128, 100, 128), glm::vec3(128, 0, 128), glm::vec3(0, 0, -1));
    struct Case {
        const char* what;
        matrix44f modelview;
        bool culled;
        size_t triangles;
        float side; // the quadrant checked: x and z of this sign
        // True when every triangle sent must lie in the checked quadrant.
        bool onlyQuadrant;
    };
    for (int32_t vendor : {1, 2}) {
        globalInfo.gpuVendor = vendor;
        Octree grid("grid_64");
        EXPECT_EQ(grid.indexType(), vendor == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT);
        // The grid has 64 x 64 cells of two triangles, 8192 in all, and 2048 per quadrant. The
        // order matters: the near quarter must be the last culled draw for the check of drawnNodes
        // after the loop, and the unculled draw that follows must leave the list as it is.
        for (const Case& c : {Case{"whole grid, culled", overview, true, 8192, -1, false},
                              Case{"far quarter, culled", farQuarter, true, 2048, 1, true},
                              Case{"quarter, culled", quarter, true, 2048, -1, true},
                              Case{"quarter, not culled", quarter, false, 8192, -1, false}}) {
            SCOPED_TRACE(testing::Message() << c.what << ", vendor " << vendor);
            globalSettings.disableVFC = !c.culled;
            view(c.modelview);
            std::vector<Triangle> sent = TrianglesSent([&] { grid.renderNode(); }, 8192);
            ASSERT_EQ(sent.size(), c.triangles);
            std::set<std::array<float, 9>> distinct;
            float quadrantArea = 0.0f;
            for (const Triangle& t : sent) {
                // All nine coordinates form the key, so a triangle sent twice makes the set
                // smaller than the list.
                distinct.insert({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z});
                // Multiplying by the sign lets one test serve both quadrants. Corners on the
                // dividing axes count as inside.
                bool inside = std::all_of(t.begin(), t.end(), [&](const glm::vec3& p) {
                    return p.x * c.side >= 0 && p.z * c.side >= 0;
                });
                // Half the y part of the cross product is the triangle's area seen from above, so
                // terrain height plays no part. Cells are 8 units wide, giving 32 per triangle.
                quadrantArea += inside ? 0.5f * std::fabs(glm::cross(t[1] - t[0], t[2] - t[0]).y) : 0.0f;
            }
            // Distinct triangles that cover the quadrant's whole area are the quadrant's triangles.
            EXPECT_EQ(distinct.size(), sent.size());
            EXPECT_FLOAT_EQ(quadrantArea, 256.0f * 256.0f);
            if (c.onlyQuadrant) {
                // 2048 triangles of 32 make 65536, the full 256 x 256. A triangle outside the
                // quadrant would raise the count but not the area.
                EXPECT_FLOAT_EQ(quadrantArea, 32.0f * static_cast<float>(sent.size()));
            }
        }
        // The list keeps the last culled draw: the quarter view.
        ASSERT_EQ(grid.drawnNodes().size(), 1u);
        EXPECT_EQ(grid.drawnNodes()[0], 1);
    }
}

TEST_F(OctreeGL, RenderingRestoresState) {
    globalInfo.gpuVendor = 1; // the fixtures' 16-bit indices are widened, as on Mesa
    WriteResource("quad", "octree", EncodeOctree(QuadrantMesh()));
    WriteResource("textured", "octree", EncodeOctree(QuadrantMesh(kOctreeTexturedMagic)));
    Octree plain("quad");
    Octree textured("textured");
    GLuint program = LoadShaders("void main() { gl_Position = ftransform(); }",
                                 "void main() { gl_FragColor = vec4(1.0); }", std::nullopt);
    // Primitives sent: 8 triangles, 12 lines per node box (9 nodes), one line per triangle corner.
    struct Case {
        const char* what;
        // Filled by position: the third value turns on wireframe, the fourth the boxes and the
        // fifth the normals. Reordering the fields of Settings would silently change these cases.
        Settings settings;
        // Drawing boxes or normals leaves GL_LIGHTING enabled; the other cases must leave it as it
        // was.
        bool overlay;
        GLuint primitives;
    };
    for (Octree* mesh : {&plain, &textured}) {
        for (const Case& c :
             {Case{"plain", {}, false, 8}, Case{"wireframe", {0, 0, 1, 0, 0}, false, 8},
              Case{"boxes", {0, 0, 0, 1, 0}, true, 8 + 108}, Case{"normals", {0, 0, 0, 0, 1}, true, 8 + 24},
              Case{"everything", {1, 0, 1, 1, 1}, true, 8 + 108 + 24}}) {
            globalSettings = c.settings;
            glUseProgram(program);
            // Turned off before each draw, so that lighting found on afterwards was enabled by the
            // draw itself.
            glDisable(GL_LIGHTING);
            EXPECT_EQ(trianglesDrawn([&] { mesh->renderNode(); }), c.primitives) << c.what;
            GLint current = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &current);
            EXPECT_EQ(static_cast<GLuint>(current), program) << c.what;
            EXPECT_EQ(glIsEnabled(GL_LIGHTING), c.overlay ? GL_TRUE : GL_FALSE) << c.what;
            // GL returns two values here, for front and back faces, so the array needs both
            // places.
            GLint polygonMode[2] = {0, 0};
            glGetIntegerv(GL_POLYGON_MODE, polygonMode);
            EXPECT_EQ(polygonMode[0], GL_FILL) << c.what;
            GLint bound[2] = {-1, -1};
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound[0]);
            glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound[1]);
            // Buffer names are not negative, so the sum is 0 when neither buffer is left bound.
            EXPECT_EQ(bound[0] + bound[1], 0) << c.what;
            for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_2D}) {
                EXPECT_EQ(glIsEnabled(array), GL_FALSE) << c.what << " " << array;
            }
        }
    }
    glUseProgram(0);
    // The loop leaves lighting in the state of its last case, and TearDown doesn't reset it.
    glEnable(GL_LIGHTING);
}

// Vertices of the lines that a draw sends, in object units, read back through feedback mode.
std::vector<glm::vec3> FeedbackLineVertices(const std::function<void()>& draw, float scale) {
    // A line takes seven floats, its token and two corners of three, so this holds over 2800
    // lines. GL must be given the buffer before it enters feedback mode.
    std::vector<GLfloat> buffer(20000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number if the
    // buffer was too small. In that case the loop doesn't run and the caller sees an empty list.
    GLint used = glRenderMode(GL_RENDER);
    std::vector<glm::vec3> vertices;
    // Undoes the viewport and then the scale. This holds only with an identity projection, a
    // modelview that is nothing but this scale, and a viewport covering the whole surface.
    auto vertexAt = [&](GLint k) {
        return glm::vec3((buffer[k] / (kHeadlessWidth / 2.0f) - 1) / scale,
                         (buffer[k + 1] / (kHeadlessHeight / 2.0f) - 1) / scale,
                         (2 * buffer[k + 2] - 1) / scale);
    };
    // Each record sets its own step. A filled triangle takes 2 + 3 * 3 = 11 floats and is skipped,
    // as only lines are wanted.
    for (GLint k = 0; k < used;) {
        GLint token = static_cast<GLint>(buffer[k]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertices.push_back(vertexAt(k + 1));
            vertices.push_back(vertexAt(k + 4));
            k += 7;
        } else if (token == GL_POLYGON_TOKEN) {
            k += 2 + 3 * static_cast<GLint>(buffer[k + 1]);
        } else {
            // The length of an unknown record isn't known, so reading can't go on past it.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return vertices;
}

TEST_F(OctreeGL, OverlaysAndWireframeDrawTheExpectedLines) {
    OctreeContents contents = QuadrantMesh();
    // Keeps the root alone, so that exactly one box is drawn. It covers all 8 faces, with the
    // centre and half sizes given next.
    contents.nodes.resize(1);
    contents.nodes[0] = MakeOctreeNode(0, 8, {0.25f, 0.5f, -0.5f}, {1.5f, 0.75f, 1.25f});
    WriteResource("box", "octree", EncodeOctree(contents));
    Octree mesh("box");
    // Fits 8 units each way into GL's clip volume. Lines that left it would be clipped and come
    // back too short.
    const float scale = 0.125f;
    setProjection(matrix44f(1.0f));
    view(glm::scale(matrix44f(1.0f), glm::vec3(scale)));

    globalSettings.displayOctree = 1;
    std::vector<glm::vec3> box = FeedbackLineVertices([&] { mesh.renderNode(); }, scale);
    // A box has 12 edges with two ends each.
    ASSERT_EQ(box.size(), 24u);
    glm::vec3 low = box[0], high = box[0];
    for (const glm::vec3& v : box) {
        low = glm::min(low, v);
        high = glm::max(high, v);
    }
    for (int axis = 0; axis < 3; ++axis) {
        // Centre minus and plus half size: in x, 0.25 - 1.5 = -1.25 and 0.25 + 1.5 = 1.75.
        EXPECT_NEAR(low[axis], glm::vec3(-1.25f, -0.25f, -1.75f)[axis], 1e-3f) << axis;
        EXPECT_NEAR(high[axis], glm::vec3(1.75f, 1.25f, 0.75f)[axis], 1e-3f) << axis;
    }

    globalSettings.displayOctree = 0;
    globalSettings.displayNormals = 1;
    std::vector<glm::vec3> normals = FeedbackLineVertices([&] { mesh.renderNode(); }, scale);
    // One line for each of the three corners of 8 triangles, with two ends each.
    ASSERT_EQ(normals.size(), 6u * 8u);
    for (size_t k = 0; k < normals.size(); k += 2) {
        // Every line must run 5 units straight up from its start, with no sideways drift.
        EXPECT_NEAR(normals[k + 1].y - normals[k].y, 5.0f, 1e-3f);
        EXPECT_NEAR(glm::length(glm::vec2(normals[k + 1].x - normals[k].x, normals[k + 1].z - normals[k].z)),
                    0, 1e-3f);
    }

    // Wireframe: the triangles come back as their three edges each. They are seen edge-on here, so
    // back-face culling (on once the scene exists) must not drop them.
    globalSettings.displayNormals = 0;
    globalSettings.wireframe = 1;
    // Remembered because whether culling is on depends on what ran before this test.
    GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    EXPECT_EQ(FeedbackLineVertices([&] { mesh.renderNode(); }, scale).size(), 6u * 8u);
    if (culling) {
        glEnable(GL_CULL_FACE);
    }
}

TEST_F(OctreeGL, PlainFileWinsOverCompressed) {
    WriteResource("mesh", "octree", EncodeOctree(QuadrantMesh()));
    // Never read: decompressing it would end the program.
    WriteResource("mesh", "octree.bz2", {'n', 'o', 't', ' ', 'b', 'z', 'i', 'p'});
    // Only the compressed file exists under this name, so loading it has to go through
    // decompression.
    WriteResource("packed", "octree.bz2", Bzip2Compress(EncodeOctree(LeafMesh(3000, 4000))));
    Octree plain("mesh");
    EXPECT_EQ(plain.octree()->nodeCount, 9u);
    Octree packed("packed");
    EXPECT_EQ(packed.octree()->vertexCount, 3000u);
    EXPECT_EQ(OctreeFaceCount(packed.octree()), 4000u);
}

TEST_F(OctreeGL, TexturedMeshWithoutPictureWarnsOnceAndLoads) {
    WriteResource("plain", "octree", EncodeOctree(QuadrantMesh()));
    WriteResource("bare", "octree", EncodeOctree(QuadrantMesh(kOctreeTexturedMagic)));
    Octree plain("plain");
    // Shows that the texture magic triggers the warning, since this mesh has no picture either.
    EXPECT_TRUE(testPlatform().logLines.empty());
    Octree bare("bare");
    EXPECT_EQ(bare.texName(), 0u);
    // Comparing the whole list also rules out a second warning.
    EXPECT_EQ(testPlatform().logLines,
              std::vector<std::string>{"Warning: could not find texture named: bare"});
}

struct DeathCase {
    const char* what;
    std::function<void()> prepare;
    // Matched as a regular expression anywhere in stderr, unless ^ and $ tie it to the whole
    // output.
    const char* message;
};

TEST_F(OctreeGL, MissingOrBrokenFilesAreFatal) {
    std::vector<uint8_t> swapped = EncodeOctree(QuadrantMesh());
    // The first four bytes are the magic number.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::vector<uint8_t> badChild = EncodeOctree(QuadrantMesh());
    // The nodes follow the header, so this changes the first node. Index 200 lies far beyond the
    // nine nodes of this mesh.
    badChild[sizeof(octree_struct) + offsetof(octree_node, childIndex4)] = 200;
    std::vector<uint8_t> compressed = Bzip2Compress(EncodeOctree(QuadrantMesh()));
    const char* invalid = "Error: the file named mesh doesn't seem to be a valid octree";
    // Opening a FIFO that has no writer would block, so the loader has to find out the file's type
    // before it opens it, or this test would hang.
    const DeathCase cases[] = {
        {"missing", [] {}, "Error: there is no octree named: mesh"},
        {"a folder in its place",
         [] { std::filesystem::create_directory(CurrentPlatform().resourceDirectory() / "mesh.octree"); },
         "^Error: the octree file .*/mesh.octree can't be read: it is not a regular file$"},
        {"a FIFO in its place",
         [] { ASSERT_EQ(mkfifo((CurrentPlatform().resourceDirectory() / "mesh.octree").c_str(), 0600), 0); },
         "^Error: the octree file .*/mesh.octree can't be read: it is not a regular file$"},
        {"magic in the other byte order", [&] { WriteResource("mesh", "octree", swapped); }, invalid},
        {"child outside the table", [&] { WriteResource("mesh", "octree", badChild); }, invalid},
        {"empty file", [&] { WriteResource("mesh", "octree", {}); }, invalid},
        {"corrupt bzip2",
         [&] {
             // A valid bzip2 signature followed by bytes that form no block.
             WriteResource("mesh", "octree.bz2", {'B', 'Z', 'h', '9', 1, 2, 3});
         },
         invalid},
        {"truncated bzip2",
         [&] {
             // A bzip2 stream ends with a 6-byte marker and a 4-byte checksum. Cutting 8 bytes
             // damages that ending and not the data before it, so the loader must notice the loss
             // even when all blocks decode.
             WriteResource("mesh", "octree.bz2",
                           std::vector<uint8_t>(compressed.begin(), compressed.end() - 8));
         },
         invalid},
    };
    for (const DeathCase& c : cases) {
        // Each case needs a fresh folder, because mesh.octree is in turn a folder, a FIFO and a
        // plain file.
        testPlatform().useTemporaryResources();
        c.prepare();
        EXPECT_EXIT(Octree("mesh"), testing::ExitedWithCode(1), c.message) << c.what;
    }
}

TEST_F(OctreeGL, BuiltGridsLoadWithTheirCounts) {
    testPlatform().useBuildResources();
    // 16 cells a side give 17 * 17 = 289 vertices and 16 * 16 * 2 = 512 faces.
    Octree small("grid_16");
    EXPECT_EQ(small.description(),
              small.SceneNode::description() +
                  "Octree:\tName:grid_16\t NodeCount:1\t VertexCount:289\t FaceCount:512\n");
    Octree large("grid_1024");
    // 1025 * 1025 vertices, too many for 16-bit indices, and 1024 * 1024 * 2 faces.
    EXPECT_EQ(large.octree()->vertexCount, 1050625u);
    EXPECT_EQ(OctreeFaceCount(large.octree()), 2097152u);
    // Culling is on, but the fixture's view takes in the whole grid, so every face must be sent.
    EXPECT_EQ(trianglesDrawn([&] { large.renderNode(); }), 2097152u);
}
} // namespace
