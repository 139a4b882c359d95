// The terrain programs: all four modes build cleanly, and the vertex stage raises each grid vertex by
// the height texture sampled where the grid's extent maps it, flattens water and tilts normals with
// the slope.
#include <epoxy/gl.h>

#include "engine/LoadShaders.h"
#include "engine/Resources.h"
#include "support/TestPlatform.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test compiles the terrain shaders under a prefix of defines, then either inspects the
// linked program or runs its vertex stage and reads the results back. The second kind calls
// uploadHeights to fill the height texture on unit 1, then run to draw chosen lattice vertices as
// points and capture them. SampledHeight and the slope arithmetic work out on the CPU what the
// shader should give. The GL context is shared, so the fixture saves the state it changes in SetUp
// and restores it in TearDown.
constexpr int kSide = 16;
// World units between neighbouring vertices: 512 / 16 = 32, so 17 vertices span -256 to 256.
constexpr float kCell = 512.0f / kSide;

struct ModeCase {
    const char* prefix;
    std::vector<const char*> uniforms; // uniforms that mode must read
};

const char* const kWireframe = "#define WIREFRAME\n";
const char* const kShading = "#define SHADING\n";

GLuint BuildProgram(const std::string& prefix) {
    return LoadShaders(ReadResourceText("terrain", "vert"), ReadResourceText("terrain", "frag"), prefix);
}

class TerrainModeTest : public testing::TestWithParam<ModeCase> {
  protected:
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
    }
};

TEST_P(TerrainModeTest, BuildsWithoutWarningsAndReadsItsUniforms) {
    GLuint program = BuildProgram(GetParam().prefix);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // log.
    EXPECT_TRUE(testPlatform().logLines.empty()) << testPlatform().logLines.front();
    for (const char* uniform : GetParam().uniforms) {
        // A uniform that is declared but does not affect the output may be dropped by the linker
        // and then has location -1, so this checks use and not just declaration.
        EXPECT_GE(glGetUniformLocation(program, uniform), 0) << uniform;
    }
    glDeleteProgram(program);
}

// heightTextureSize is left out here, so wireframe mode may do without it.
const std::vector<const char*> kWireframeUniforms = {"heightTextureUnit", "heightScale", "waterHeight"};
const std::vector<const char*> kVertexUniforms = {"heightTextureUnit", "heightTextureSize", "heightScale",
                                                  "waterHeight"};

INSTANTIATE_TEST_SUITE_P(
    Modes, TerrainModeTest,
    testing::Values(ModeCase{kWireframe, kWireframeUniforms}, ModeCase{kShading, kVertexUniforms},
                    ModeCase{"#define SHADING\n#define HEIGHTCODING\n", kVertexUniforms},
                    ModeCase{"#define SHADING\n#define TERRAINTEXTURING\n",
                             {"heightTextureUnit", "heightTextureSize", "heightScale", "waterHeight",
                              "waterTextureUnit", "sandTextureUnit", "grassTextureUnit", "rockTextureUnit",
                              "snowTextureUnit"}}));

// One captured vertex: its clip position (the matrices are identities) and, when shaded, its normal.
struct CapturedVertex {
    float position[4];
    float normal[3];
};

// Runs the vertex stage on chosen grid vertices over a 16 x 16 height texture and captures what it
// produces with transform feedback.
class VertexStageTest : public testing::Test {
  protected:
    void SetUp() override {
        testPlatform().clear();
        testPlatform().useBuildResources();
        // With both matrices at identity the captured clip position equals the raised vertex in
        // world units, and eye space equals object space for normals.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glGenTextures(1, &heightTexture);
        glGenBuffers(1, &captureBuffer);
        // Other tests share the context and may keep a texture on unit 1; it is put back afterwards.
        glActiveTexture(GL_TEXTURE1);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &unitOneTexture);
        glActiveTexture(GL_TEXTURE0);
        // Saves the current normal, which run() overwrites with glNormal3f.
        glPushAttrib(GL_CURRENT_BIT);
    }

    void TearDown() override {
        glPopAttrib();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unitOneTexture));
        glActiveTexture(GL_TEXTURE0);
        glDeleteBuffers(1, &captureBuffer);
        glDeleteTextures(1, &heightTexture);
        // glPopMatrix acts on the stack of the current matrix mode, so each pop needs its own mode
        // set first. The fixture ends in model-view mode.
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }

    // Fills the texture row by row, so row runs along t (the grid's z) and column along s (x).
    // Call it before run(), which samples whatever was uploaded last.
    void uploadHeights(const std::function<float(int row, int column)>& height, GLint filter = GL_NEAREST) {
        std::vector<float> texels(kSide * kSide);
        for (int i = 0; i < kSide; ++i) {
            for (int j = 0; j < kSide; ++j) {
                texels[i * kSide + j] = height(i, j);
            }
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, heightTexture);
        // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave
        // the texture incomplete, so a filter without them must be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Vertices in row or column 16 sample at coordinate 1.0. Clamping gives them the edge
        // texel, where repeating would wrap round to texel 0; SampledHeight relies on this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A float format keeps heights above 1. The slope tests need that: rising south, rows 7 to
        // 9 hold 1.08, 1.12 and 1.16, which a normalized format would clamp to a flat 1.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE32F_ARB, kSide, kSide, 0, GL_LUMINANCE, GL_FLOAT,
                     texels.data());
        glActiveTexture(GL_TEXTURE0);
    }

    // Grid vertices given as (row, column) of the 17 x 17 vertex lattice.
    std::vector<CapturedVertex> run(const char* prefix, const std::vector<std::pair<int, int>>& vertices,
                                    float heightScale, float waterHeight) {
        // The whole prefix is compared, so SHADING combined with further defines counts as
        // unshaded here and yields positions only.
        bool shaded = std::string(prefix) == kShading;
        GLuint program = BuildProgram(prefix);
        const char* varyings[] = {"gl_Position", "eyeNormal"};
        // The choice of varyings takes effect only at the next link, hence the second link of an
        // already built program. Relinking also resets uniforms, so they are looked up and set
        // after it.
        glTransformFeedbackVaryings(program, shaded ? 2 : 1, varyings, GL_INTERLEAVED_ATTRIBS);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "heightTextureUnit"), 1);
        // Where the mode does not use this uniform the location is -1, which glUniform1f silently
        // ignores.
        glUniform1f(glGetUniformLocation(program, "heightTextureSize"), static_cast<float>(kSide));
        glUniform1f(glGetUniformLocation(program, "heightScale"), heightScale);
        glUniform1f(glGetUniformLocation(program, "waterHeight"), waterHeight);

        std::vector<float> positions;
        for (auto [row, column] : vertices) {
            // Height starts at 0 and is left to the shader. Vertex (7, 9) becomes x = -256 + 9 *
            // 32 = 32, z = -256 + 7 * 32 = -32.
            positions.insert(positions.end(), {-256.0f + column * kCell, 0.0f, -256.0f + row * kCell});
        }
        // Floats per vertex in the interleaved capture: four of position, then three of normal
        // when shaded.
        size_t stride = shaded ? 7 : 4;
        std::vector<float> captured(vertices.size() * stride);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, captureBuffer);
        // The buffer must hold the whole capture, as vertices that do not fit are not written. The
        // 14 lattice samples, shaded, take 14 * 7 * 4 = 392 bytes.
        glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, captured.size() * sizeof(float), nullptr, GL_STATIC_READ);
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captureBuffer);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, heightTexture);
        glActiveTexture(GL_TEXTURE0);
        glEnableClientState(GL_VERTEX_ARRAY);
        // This points at client memory, which GL reads during glDrawArrays, so positions must stay
        // alive and unchanged until then.
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        // No normal array is enabled, so every vertex takes this upright normal as its input.
        glNormal3f(0.0f, 1.0f, 0.0f);
        glEnable(GL_RASTERIZER_DISCARD);
        // Drawing points makes each vertex its own primitive, so record k of the capture belongs
        // to vertices[k]. The mode has to match that of the draw call.
        glBeginTransformFeedback(GL_POINTS);
        glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
        glEndTransformFeedback();
        glDisable(GL_RASTERIZER_DISCARD);
        glDisableClientState(GL_VERTEX_ARRAY);
        glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured.size() * sizeof(float), captured.data());
        glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
        glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
        glUseProgram(0);
        glDeleteProgram(program);
        // GL errors are sticky, so a failure in any call above surfaces here; one left over from
        // before run() would too.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        // The elements are value-initialized, so normals stay zero when the mode is unshaded.
        std::vector<CapturedVertex> result(vertices.size());
        for (size_t k = 0; k < vertices.size(); ++k) {
            std::copy_n(&captured[k * stride], 4, result[k].position);
            if (shaded) {
                std::copy_n(&captured[k * stride + 4], 3, result[k].normal);
            }
        }
        return result;
    }

    GLuint heightTexture = 0;
    GLuint captureBuffer = 0;
    GLint unitOneTexture = 0;
};

// Every texel has its own value, so a vertex that reads the wrong texel shows.
float DistinctHeight(int row, int column) {
    return (row * kSide + column + 1) / 256.0f;
}

// Mixes inner vertices with those in row or column 16, which lie past the last texel and exercise
// the clamping.
const std::vector<std::pair<int, int>> kLatticeSample = {{0, 0},  {0, 1},   {1, 0},   {0, 15}, {15, 0},
                                                         {7, 9},  {15, 15}, {0, 16},  {16, 0}, {16, 16},
                                                         {16, 5}, {5, 16},  {15, 16}, {16, 15}};

// Vertex (row, column) sits on the texture at (column / 16, row / 16): on the corner between four
// texels. Nearest filtering takes the texel below and right of it (the last row and column reuse the
// edge texels); linear filtering blends the four texels around it.
float SampledHeight(int row, int column, GLint filter) {
    auto texel = [](int r, int c) {
        return DistinctHeight(std::clamp(r, 0, kSide - 1), std::clamp(c, 0, kSide - 1));
    };
    if (filter == GL_NEAREST) {
        return texel(row, column);
    }
    return (texel(row - 1, column - 1) + texel(row - 1, column) + texel(row, column - 1) +
            texel(row, column)) /
           4.0f;
}

TEST_F(VertexStageTest, EachVertexSamplesTheTextureWhereTheGridExtentMapsItForBothFilters) {
    const float scale = 30.0f;
    for (GLint filter : {GL_NEAREST, GL_LINEAR}) {
        uploadHeights(DistinctHeight, filter);
        for (const char* prefix : {kWireframe, kShading}) {
            std::vector<CapturedVertex> out = run(prefix, kLatticeSample, scale, 0.0f);
            for (size_t k = 0; k < kLatticeSample.size(); ++k) {
                auto [row, column] = kLatticeSample[k];
                SCOPED_TRACE(testing::Message() << prefix << "filter " << filter << ", vertex row " << row
                                                << ", column " << column);
                EXPECT_FLOAT_EQ(out[k].position[0], -256.0f + column * kCell);
                EXPECT_FLOAT_EQ(out[k].position[2], -256.0f + row * kCell);
                // Filter weights may have limited precision, so heights get an absolute tolerance.
                // A texel one column off would still show, as it differs by 30/256, about 0.117.
                EXPECT_NEAR(out[k].position[1], scale * SampledHeight(row, column, filter), 1e-3f);
            }
        }
    }
}

TEST_F(VertexStageTest, TheFilterSettingChangesTheHeightOfInnerVertices) {
    std::vector<float> heights[2];
    for (GLint filter : {GL_NEAREST, GL_LINEAR}) {
        uploadHeights(DistinctHeight, filter);
        for (const CapturedVertex& vertex : run(kWireframe, {{7, 9}, {1, 1}, {15, 15}}, 30.0f, 0.0f)) {
            // The comparison serves as an index: 0 holds the nearest heights, 1 the linear ones.
            heights[filter == GL_LINEAR].push_back(vertex.position[1]);
        }
    }
    for (size_t k = 0; k < heights[0].size(); ++k) {
        // At these inner vertices the filters differ by 8.5/256 of the scale, about 0.996 at 30.
        // Edge vertices can differ less because of clamping, so they are not used here.
        EXPECT_GT(std::fabs(heights[0][k] - heights[1][k]), 0.5f) << "vertex " << k;
    }
}

TEST_F(VertexStageTest, OnlyThePictureTopLeftSampleRaisesTheCornerAtMinusXMinusZ) {
    // The neighbours tried are two steps away: under linear filtering (0, 1) would blend columns 0
    // and 1 and rise to 15, while (0, 2) blends columns 1 and 2 and stays at 0. The other corners
    // would rise if the texture wrapped.
    std::vector<std::pair<int, int>> corners = {{0, 0}, {0, 16}, {16, 0}, {16, 16}, {0, 2}, {2, 0}};
    for (GLint filter : {GL_NEAREST, GL_LINEAR}) {
        uploadHeights([](int row, int column) { return row == 0 && column == 0 ? 1.0f : 0.0f; }, filter);
        std::vector<CapturedVertex> out = run(kWireframe, corners, 30.0f, 0.0f);
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        EXPECT_FLOAT_EQ(out[0].position[0], -256.0f);
        EXPECT_FLOAT_EQ(out[0].position[2], -256.0f);
        EXPECT_FLOAT_EQ(out[0].position[1], 30.0f);
        for (size_t k = 1; k < corners.size(); ++k) {
            EXPECT_FLOAT_EQ(out[k].position[1], 0.0f) << "vertex " << k;
        }
    }
}

TEST_F(VertexStageTest, GroundBelowTheWaterLevelIsFlattenedToIt) {
    uploadHeights(DistinctHeight);
    const float scale = 20.0f;
    const float water = 0.5f;
    for (const char* prefix : {kWireframe, kShading}) {
        std::vector<CapturedVertex> out = run(prefix, kLatticeSample, scale, water);
        for (size_t k = 0; k < kLatticeSample.size(); ++k) {
            auto [row, column] = kLatticeSample[k];
            float height = SampledHeight(row, column, GL_NEAREST);
            SCOPED_TRACE(testing::Message() << prefix << "vertex row " << row << ", column " << column);
            // The water level is in unscaled height units and is scaled with the ground: (0, 0) at
            // 1/256 is lifted to 20 * 0.5 = 10, while (15, 15) at 1 stays at 20.
            EXPECT_FLOAT_EQ(out[k].position[1], scale * std::max(height, water));
        }
    }
}

struct SlopeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    float slopeX; // height units per texel along the columns (x)
    float slopeZ; // along the rows (z)
};

// Takes the parameter through WithParamInterface because TestWithParam would bring in a second
// testing::Test base beside the fixture's own.
class SlopeTest : public VertexStageTest, public testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, NormalLeansAgainstTheRise) {
    SlopeCase slope = GetParam();
    // The 0.8 keeps the ground near the tested vertex above the water level of 0 even when falling
    // diagonally: 0.8 - 0.16 - 0.4 = 0.24 at (8, 8).
    uploadHeights([&](int row, int column) { return 0.8f + slope.slopeX * column + slope.slopeZ * row; });
    const float scale = 40.0f;
    std::vector<CapturedVertex> out = run(kShading, {{8, 8}}, scale, 0.0f);
    // One texel spans kCell units and climbs slope * scale, so the unnormalized normal is minus
    // the climb in x and z with kCell in y. Rising east gives (-1.2, 32, 0), hence x of about
    // -0.0375.
    float nx = -slope.slopeX * scale, ny = kCell, nz = -slope.slopeZ * scale;
    float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    EXPECT_NEAR(out[0].normal[0], nx / length, 1e-4f);
    EXPECT_NEAR(out[0].normal[1], ny / length, 1e-4f);
    EXPECT_NEAR(out[0].normal[2], nz / length, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Slopes, SlopeTest,
                         testing::Values(SlopeCase{"flat", 0.0f, 0.0f}, SlopeCase{"risingEast", 0.03f, 0.0f},
                                         SlopeCase{"risingSouth", 0.0f, 0.04f},
                                         SlopeCase{"fallingDiagonal", -0.02f, -0.05f}),
                         [](const testing::TestParamInfo<SlopeCase>& test) { return test.param.name; });

} // namespace
