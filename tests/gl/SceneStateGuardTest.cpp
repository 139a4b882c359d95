// ImGui's OpenGL2 backend drawing over a frame of the scene: it must draw although the scene left
// buffers, a program and another texture unit bound, and leave the scene's state as it was.
#include "engine/SceneStateGuard.h"
#include "engine/LoadShaders.h"

#include <backends/imgui_impl_opengl2.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <array>

namespace {

// Snapshot of the GL values the test compares before and after the ImGui frame. read() assigns
// each field, so none of the defaults survives into a comparison.
struct SceneState {
    std::array<GLint, 4> viewport{};
    std::array<GLfloat, 4> colour{};
    GLint program = 0, arrayBuffer = 0, elementBuffer = 0, activeTexture = 0, matrixMode = 0;
    GLboolean vertexArray = GL_FALSE, lighting = GL_FALSE, depthTest = GL_FALSE, blend = GL_TRUE;

    static SceneState read() {
        SceneState state;
        glGetIntegerv(GL_VIEWPORT, state.viewport.data());
        glGetFloatv(GL_CURRENT_COLOR, state.colour.data());
        glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &state.elementBuffer);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &state.activeTexture);
        glGetIntegerv(GL_MATRIX_MODE, &state.matrixMode);
        state.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
        state.lighting = glIsEnabled(GL_LIGHTING);
        state.depthTest = glIsEnabled(GL_DEPTH_TEST);
        state.blend = glIsEnabled(GL_BLEND);
        return state;
    }
    // Member-wise and exact, floats included, which works because both sides are read back from GL
    // without arithmetic in between. A new field joins the comparison by itself but must also be
    // filled in read(), or its default compares equal to itself.
    bool operator==(const SceneState&) const = default;
};

// One ImGui frame with an opaque white window at the top-left corner.
void DrawImGuiFrame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(200, 200);
    io.DeltaTime = 1.0f / 60.0f;
    // The backend's frame start comes before ImGui's own. Both run inside the caller's guard, so
    // GL work done here is covered as well as the drawing.
    ImGui_ImplOpenGL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(100, 100));
    // Pushed before Begin, which is where the window takes its background colour, and popped once
    // to balance the push.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 1, 1, 1));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

TEST(SceneStateGuardGL, ImGuiDrawsOverTheSceneAndTheSceneStateComesBack) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ASSERT_TRUE(ImGui_ImplOpenGL2_Init());

    // Whatever this test changes goes back for the other tests on the shared context.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // What a frame of the scene leaves behind.
    std::array<GLuint, 2> buffers{};
    // With a buffer bound, GL reads vertex and index pointers as offsets into it. The backend
    // passes client memory, so its drawing depends on these bindings being cleared first.
    glGenBuffers(2, buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, 12, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12, nullptr, GL_STATIC_DRAW);
    // Writes transparent black for each fragment: left in use during the ImGui frame, it would
    // keep the window from coming out white.
    const GLuint program = LoadShaders("void main() { gl_Position = ftransform(); }",
                                       "void main() { gl_FragColor = vec4(0.0); }", std::nullopt);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE3);
    // Differs from the 200 by 200 display size, for which the backend sets its own viewport, so a
    // viewport left unrestored shows in the comparison.
    glViewport(0, 0, 120, 90);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    // Lighting and depth test are on and blending is off, the opposite of what the backend sets
    // for its drawing.
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const SceneState before = SceneState::read();

    {
        // The inner scope destroys the guard before the state is read again.
        SceneStateGuard guard;
        DrawImGuiFrame();
    }

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(SceneState::read() == before);
    std::array<unsigned char, 4> pixel{};
    // GL counts rows from the bottom and ImGui from the top, so row 150 lies about 50 pixels below
    // the top edge, within the 100 pixel window.
    glReadPixels(50, 200 - 50, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data()); // inside the window
    EXPECT_EQ(pixel, (std::array<unsigned char, 4>{255, 255, 255, 255}));

    glPopClientAttrib();
    glPopAttrib();
    // The attribute stacks do not hold the current program, so it is unbound by hand.
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers.data());
    // The backend keeps its data in the ImGui context, so it shuts down while that context still
    // exists.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui::DestroyContext(context);
}

} // namespace
