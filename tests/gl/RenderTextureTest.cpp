/*
 * Draws a 2 x 2 texture through RenderTexture into a cleared view, reads the framebuffer back and
 * compares it pixel by pixel, then checks the GL state the call leaves behind. The tests work on
 * the GL context and globalInfo they find, so the fixture saves both, sets known values before
 * each test and puts the old ones back afterwards. Some starting values are deliberately the
 * opposite of what a test expects, so that only the call itself can make it pass.
 */
#include "engine/RenderTexture.h"

#include "engine/Globals.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Wider than high, so a side of 700 is cut only in height and one of 1024 in both directions.
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
// The texture's first row (t = 0) is red, its second green.
constexpr uint8_t kTexels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};

using Matrix = std::array<GLfloat, 16>;

// Takes the name of a matrix query such as GL_PROJECTION_MATRIX, not a matrix mode, so the result
// doesn't depend on the current mode.
Matrix CurrentMatrix(GLenum name) {
    Matrix matrix{};
    glGetFloatv(name, matrix.data());
    return matrix;
}

// Puts a distinct non-identity matrix on top of each stack, so a stack that is not restored shows.
void PushMarkers() {
    const GLenum modes[] = {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE};
    for (int i = 0; i < 3; ++i) {
        glMatrixMode(modes[i]);
        glPushMatrix();
        // The x offsets are 0.25, 0.5 and 0.75, so a matrix put back on the wrong stack shows too.
        glTranslatef(0.25f * static_cast<float>(i + 1), 2.0f, -3.0f);
    }
}

// Needs each stack at the depth PushMarkers left it. The attribute stack doesn't hold matrices,
// hence these separate pushes and pops.
void PopMarkers() {
    for (GLenum mode : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(mode);
        glPopMatrix();
    }
    glMatrixMode(GL_MODELVIEW);
}

// Four bytes in the order of GL_RGBA with GL_UNSIGNED_BYTE, so glReadPixels can fill a vector of
// these directly.
struct Rgba {
    uint8_t r, g, b, a;
};

class RenderTextureTest : public testing::Test {
  protected:
    void SetUp() override {
        savedInfo = globalInfo;
        // Read before program 0 brings back the fixed-function pipeline; TearDown needs the old
        // value.
        glGetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glUseProgram(0);
        globalInfo.width = kViewWidth;
        globalInfo.height = kViewHeight;
        glViewport(0, 0, kViewWidth, kViewHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        // The overlay runs counter-clockwise, so culling back faces must keep it.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Alpha is cleared to 0 as well, since pixels outside the overlay are expected to be all
        // zero.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        makeTexture();
        PushMarkers();
    }
    // Undoes SetUp in reverse, with the texture deleted before the old bindings return.
    void TearDown() override {
        PopMarkers();
        glDeleteTextures(1, &texture);
        glPopAttrib();
        glUseProgram(static_cast<GLuint>(savedProgram));
        globalInfo = savedInfo;
    }
    void makeTexture() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The default minifying filter needs mipmaps, and only level 0 is given. Nearest sampling
        // also keeps the edge between red and green sharp.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Switched on so that a test can see the call switch it off.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, kTexels);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // The view plus the column right of it, which must stay dark.
    std::vector<Rgba> readView() const {
        std::vector<Rgba> pixels(static_cast<size_t>(kViewWidth + 1) * kViewHeight);
        // Rows come bottom first, so pixel (x, y) is at y * 801 + x. The framebuffer must be at
        // least 801 pixels wide for the extra column to be defined.
        glReadPixels(0, 0, kViewWidth + 1, kViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    _Info savedInfo{};
    GLint savedProgram = 0;
    GLuint texture = 0;
};

struct OverlayCase {
    const char* name;
    // In pixels, before the view cuts it.
    uint32_t side;
    int width; // lit pixels, from the lower-left corner
    int height;
};

class RenderTextureOverlayTest : public RenderTextureTest, public testing::WithParamInterface<OverlayCase> {};

} // namespace

TEST_P(RenderTextureOverlayTest, CoversTheSquareCutToTheView) {
    const OverlayCase& overlay = GetParam();
    RenderTexture(texture, overlay.side);
    const std::vector<Rgba> pixels = readView();
    int wrong = 0;
    for (int y = 0; y < kViewHeight; ++y) {
        for (int x = 0; x <= kViewWidth; ++x) {
            const Rgba& pixel = pixels[static_cast<size_t>(y) * (kViewWidth + 1) + x];
            const bool inside = x < overlay.width && y < overlay.height;
            // The lower half shows the texture's first row, the upper half its second.
            const bool lowerHalf = y < overlay.height / 2;
            // The colours meet at half the lit height, not half the side: for side 700 at row 300,
            // not 350. The whole texture is thus expected within the cut rectangle.
            const Rgba expected = !inside     ? Rgba{0, 0, 0, 0}
                                  : lowerHalf ? Rgba{255, 0, 0, 255}
                                              : Rgba{0, 255, 0, 255};
            if (pixel.r != expected.r || pixel.g != expected.g || pixel.b != expected.b ||
                pixel.a != expected.a) {
                ADD_FAILURE_AT(__FILE__, __LINE__) << "pixel (" << x << ", " << y << ")";
                // Five reports are enough; a wholly wrong picture would otherwise give up to
                // 480600.
                if (++wrong == 5) {
                    return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RenderTexture, RenderTextureOverlayTest,
                         testing::Values(OverlayCase{"Side512", 512, 512, 512},
                                         OverlayCase{"Side700", 700, 700, 600},
                                         OverlayCase{"Side1024", 1024, 800, 600},
                                         OverlayCase{"Side0", 0, 0, 0}),
                         [](const testing::TestParamInfo<OverlayCase>& test) { return test.param.name; });

TEST_F(RenderTextureTest, RestoresMatricesAndLeavesLightingOn) {
    // Any mode but GL_MODELVIEW will do here, so that finding GL_MODELVIEW afterwards is the
    // call's doing.
    glMatrixMode(GL_PROJECTION);
    const Matrix projection = CurrentMatrix(GL_PROJECTION_MATRIX);
    const Matrix modelview = CurrentMatrix(GL_MODELVIEW_MATRIX);
    const Matrix textureMatrix = CurrentMatrix(GL_TEXTURE_MATRIX);
    RenderTexture(texture, 256);
    EXPECT_EQ(CurrentMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(CurrentMatrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(CurrentMatrix(GL_TEXTURE_MATRIX), textureMatrix);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // SetUp disabled lighting, so the call must have enabled it.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(RenderTextureTest, LeavesTheTextureBoundWithReplaceAndNoCompare) {
    // With side 0 no pixel is lit, yet the state must be set all the same.
    RenderTexture(texture, 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_REPLACE);
    // GL_NONE is 0, so starting from -1 keeps a query that writes nothing from passing.
    GLint compare = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
    EXPECT_EQ(compare, GL_NONE);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}
