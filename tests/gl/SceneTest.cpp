#include "engine/Scene.h"
#include "engine/Globals.h"
#include "engine/Light.h"
#include "support/TerrainWorld.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// GL and GLM both store matrices column by column, so the query can write straight into the GLM
// matrix without a transpose.
matrix44f CurrentModelview() {
    matrix44f m;
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(m));
    return m;
}

// The element number in a failure message is the index in GL's 16-float layout: column 3, row 0,
// the x translation, is element 12.
void ExpectMatrixNear(const matrix44f& actual, const matrix44f& expected, float tolerance = 1e-5f) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(actual[column][row], expected[column][row], tolerance)
                << "element " << column * 4 + row;
        }
    }
}

matrix44f Rotation(float degrees, int axis) {
    vector3f direction(0.0f);
    direction[axis] = 1.0f;
    return glm::rotate(matrix44f(1.0f), glm::radians(degrees), direction);
}

struct TransformCase {
    int32_t configuration;
    std::vector<int> axes; // rotation slots in order
};

TEST(SceneNodeTransform, ForwardAndReverseMatchRotationOrder) {
    // Slots 0, 1 and 2 are x, y and z. Configurations 33 and 97 expect the same order, y then x
    // then z, and 63 expects no rotation at all.
    const TransformCase cases[] = {{33, {1, 0, 2}}, {36, {0, 1, 2}}, {63, {}}, {97, {1, 0, 2}}};
    const vector3f position(3.0f, -4.0f, 5.0f);
    const vector3f rotation(10.0f, 25.0f, -40.0f);
    SceneNode node;
    node.setPosition(position);
    node.setRotation(rotation);
    glMatrixMode(GL_MODELVIEW);
    for (const TransformCase& c : cases) {
        matrix44f forward = glm::translate(matrix44f(1.0f), position);
        matrix44f reverse(1.0f);
        // Both matrices multiply in the same axis order, and only the angles change sign. For 33,
        // forward is T * Ry(25) * Rx(10) * Rz(-40) and reverse is Ry(-25) * Rx(-10) * Rz(40) *
        // T(-3, 4, -5). With several axes turned, reverse is therefore not the matrix inverse of
        // forward.
        for (int axis : c.axes) {
            forward *= Rotation(rotation[axis], axis);
            reverse *= Rotation(-rotation[axis], axis);
        }
        // glm::translate multiplies on the right, so a point is moved first and rotated
        // afterwards.
        reverse = glm::translate(reverse, -position);

        // Starting from identity leaves only the node's own contribution in the matrix that is
        // read back.
        glLoadIdentity();
        node.transform(c.configuration, false);
        SCOPED_TRACE(c.configuration);
        ExpectMatrixNear(CurrentModelview(), forward);
        glLoadIdentity();
        node.transform(c.configuration, true);
        ExpectMatrixNear(CurrentModelview(), reverse);
    }
    glLoadIdentity();
}

TEST(SceneNodeTransform, NewNodeTranslatesOnly) {
    SceneNode node;
    node.setPosition({7, 8, 9});
    // No matrix mode is set here, so the modelview must already be the current matrix.
    glLoadIdentity();
    node.transform(node.axisConfiguration(), false);
    ExpectMatrixNear(CurrentModelview(), glm::translate(matrix44f(1.0f), vector3f(7, 8, 9)));
    glLoadIdentity();
}

// Creates the scene and names on stderr every part of its start state that is wrong.
int SceneStartStateFaults() {
    // Runs through all checks instead of stopping at the first failure, and returns the number
    // that failed, so 0 means the state is right.
    int faults = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "wrong: %s\n", what);
            ++faults;
        }
    };
    Scene* shared = Scene::sharedScene();
    check(shared == scene && Scene::sharedScene() == shared, "one shared scene");
    check(globalInfo.gpuVendor == 1, "Mesa counts as another vendor");
    for (GLenum capability :
         {GL_DEPTH_TEST, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_RESCALE_NORMAL, GL_MULTISAMPLE}) {
        check(glIsEnabled(capability), "capability enabled");
    }
    GLint value = 0;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    check(value == GL_SMOOTH, "smooth shading");
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    check(value == GL_LESS, "depth function");
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    check(value == GL_NICEST, "perspective hint");
    // Starts at ones, and the depth below at zero, the opposite of the expected values, so a query
    // that wrote nothing would count as a fault.
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    check(clear[0] == 0 && clear[1] == 0 && clear[2] == 0 && clear[3] == 0, "clear colour");
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    check(depth == 1.0f, "clear depth");
    check(shared->lights().empty() && shared->objects().empty() && !shared->simulator(), "empty scene");
    return faults;
}

// The scene is created once per process, so its start state is checked in a fresh child.
TEST(SceneSetup, FixedRenderStateAndVendor) {
    // The fault count becomes the child's exit status. The parent only tells 0 from the rest; the
    // lines on stderr say which checks failed.
    EXPECT_EXIT(std::exit(SceneStartStateFaults()), testing::ExitedWithCode(0), "");
}

TEST(CameraProjection, ReshapeSetsViewportAndPerspective) {
    Camera camera;
    camera.reshape({800, 600});
    EXPECT_EQ(globalInfo.width, 800.0f);
    EXPECT_EQ(globalInfo.height, 600.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 800, 600}));
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    GLfloat loaded[16];
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    const float* stored = glm::value_ptr(globalInfo.projectionMatrix);
    // Element 5 is 1 / tan(22.5 degrees), a 45 degree vertical field of view, and element 0 is
    // that times 600 / 800. Elements 10 and 14 fit a near plane of 1 and a far plane of about
    // 8000: -8001 / 7999 and -16000 / 7999.
    const std::pair<int, float> expected[] = {{0, 1.8106601f}, {5, 2.4142134f}, {10, -1.00025f},
                                              {11, -1.0f},     {14, -2.00025f}, {15, 0.0f}};
    for (auto [index, value] : expected) {
        EXPECT_NEAR(stored[index], value, 1e-6f) << index;
    }
    // Exact equality, since GL should hold the very matrix that was stored, not one computed a
    // second time.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(loaded[i], stored[i]) << i;
    }
    // The ten remaining elements; together with the six above they cover the whole matrix.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13}) {
        EXPECT_EQ(stored[i], 0.0f) << i;
    }
}

TEST(CameraProjection, SettersRebuildAtOnce) {
    Camera camera;
    camera.reshape({800, 600});
    camera.setFov(60.0f);
    GLfloat loaded[16];
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    EXPECT_NEAR(loaded[5], 1.7320508f, 1e-6f); // 1 / tan(30 degrees)
    EXPECT_NEAR(loaded[0], 1.7320508f * 600.0f / 800.0f, 1e-6f);
    // Element 10 is -(far + near) / (far - near), so a far plane of 100 with a near plane of 1
    // gives -101 / 99. No reshape follows either setter: each must reload the projection itself.
    camera.setFarPlane(100.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, loaded);
    EXPECT_NEAR(loaded[10], -101.0f / 99.0f, 1e-6f);
}

TEST(CameraProjection, ViewTransformIsReverseOfPose) {
    Camera camera;
    // Gives the order x, y, z, as in the transform cases above. The z angle is 0, so the expected
    // product leaves it out.
    camera.setAxisConfiguration(36);
    camera.setPosition({300, 250, 0});
    camera.setRotation({-45, 90, 0});
    glLoadIdentity();
    camera.applyCameraTransformation();
    matrix44f expected =
        Rotation(45, 0) * Rotation(-90, 1) * glm::translate(matrix44f(1.0f), vector3f(-300, -250, 0));
    // The tolerance is wider than the default because translations in the hundreds carry larger
    // float rounding errors.
    ExpectMatrixNear(CurrentModelview(), expected, 1e-4f);
    // The camera looks along getLookAt: that direction maps to -Z in eye space.
    glm::vec4 eye = CurrentModelview() * glm::vec4(camera.getLookAt(), 0.0f);
    // The w of 0 keeps the translation out of the product, so only the rotation is tested.
    EXPECT_NEAR(eye.z, -1.0f, 1e-5f);
    glLoadIdentity();
}

struct KeysCase {
    std::vector<std::string> keys;
    Settings flipped; // which flags end up toggled after one frame
    std::vector<std::string> remaining;
};

TEST(SceneKeys, DebugTogglesConsumeHandledKeys) {
    const std::string f3 = "63238", f4 = "63239", f5 = "63240", f6 = "63241", a = "97";
    const KeysCase cases[] = {
        {{f3}, {0, 0, 1, 0, 0}, {}},
        {{f3, f4}, {0, 0, 1, 0, 1}, {}},
        {{f3, a}, {0, 0, 1, 0, 0}, {a}},
        {{a, f5, f6}, {1, 0, 0, 1, 0}, {a}},
        {{f3, f3}, {0, 0, 0, 0, 0}, {}}, // key repeat: two toggles in one frame
        {{a, "0", "65535"}, {0, 0, 0, 0, 0}, {a, "0", "65535"}},
    };
    Scene* shared = Scene::sharedScene();
    for (const KeysCase& c : cases) {
        // All flags start cleared, so the toggled flags of a case are also the final values
        // expected.
        globalSettings = {};
        pressedKeys = c.keys;
        // For {f3, a}, the first key flips its flag and is removed, while "97" stays in the list
        // for others to handle.
        shared->processKeys();
        EXPECT_EQ(globalSettings.wireframe, c.flipped.wireframe);
        EXPECT_EQ(globalSettings.displayNormals, c.flipped.displayNormals);
        EXPECT_EQ(globalSettings.displayOctree, c.flipped.displayOctree);
        EXPECT_EQ(globalSettings.disableVFC, c.flipped.disableVFC);
        EXPECT_EQ(pressedKeys, c.remaining);
        shared->processKeys(); // nothing handled is left to toggle again
        EXPECT_EQ(globalSettings.wireframe, c.flipped.wireframe);
    }
    globalSettings = {};
    pressedKeys.clear();
}

// Appends its name to a shared log on update and render.
// The x of the scene's one light, which moves by its speed in the light update.
std::string LightX() {
    // Needs at least one light, as begin() is dereferenced unchecked. The cast drops fractions, so
    // the test uses whole positions and speeds.
    return std::to_string(static_cast<int>((*scene->lights().begin())->position().x));
}

// Holds the log by reference, so the log must outlive the node. The light's x in the update line
// shows whether the lights had already moved.
class OrderNode : public SceneNode {
  public:
    OrderNode(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void updateNode() override { log_.push_back("update " + name_ + ", light at " + LightX()); }
    void renderNode() override { log_.push_back("render " + name_); }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

class OrderSimulation : public Simulation {
  public:
    explicit OrderSimulation(std::vector<std::string>& log) : log_(log) {}
    void update() override {
        log_.push_back("update simulation, camera at " +
                       std::to_string(static_cast<int>(scene->camera().position().x)) + ", light at " +
                       LightX());
    }
    // What the render found already done: the clear (one pixel) and the camera's modelview.
    void render() override {
        log_.push_back("render simulation");
        // Sampled inside the callback, because after the frame the pixel and the matrix could no
        // longer show what was in place when the simulation began to render.
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixelAtRender.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(modelviewAtRender));
    }

    std::array<unsigned char, 4> pixelAtRender{};
    glm::mat4 modelviewAtRender{};

  private:
    std::vector<std::string>& log_;
};

// Keys, simulation, camera, lights, objects; then clear, identity and camera, simulation, lights,
// objects. The light and camera move by their speeds, so each step shows whether the one before ran.
TEST(SceneCycle, UpdateAndRenderOrder) {
    SharedTerrainWorld(); // the run's one light
    Scene* shared = Scene::sharedScene();
    ASSERT_EQ(shared->lights().size(), 1u);
    Light& light = **shared->lights().begin();
    const vector3f savedLightPosition = light.position();
    std::vector<std::string> log;
    // Copies of the scene's objects and simulator, kept to put the shared world back at the end.
    auto savedObjects = shared->objects();
    auto savedSimulator = shared->simulator();
    shared->setObjects(
        {std::make_shared<OrderNode>("first", log), std::make_shared<OrderNode>("second", log)});
    auto simulation = std::make_shared<OrderSimulation>(log);
    shared->setSimulator(simulation);
    shared->camera().setPosition({0, 0, 0});
    shared->camera().setSpeed({1, 0, 0});
    light.setPosition({5, 0, 0});
    light.setSpeed({1, 0, 0});
    shared->update();
    // Something drawn and a stray modelview before the render: the render must clear and replace it.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Only the clear colour goes back to zero; the white pixels stay until the render clears them.
    glClearColor(0, 0, 0, 0);
    glLoadIdentity();
    glTranslatef(7, 7, 7);
    shared->render();
    // Rebuilds the camera's matrix from identity after the update, at camera x = 1, for comparison
    // with the one the simulation saw.
    glLoadIdentity();
    shared->camera().applyCameraTransformation();
    glm::mat4 cameraModelview;
    glGetFloatv(GL_MODELVIEW_MATRIX, glm::value_ptr(cameraModelview));
    // Speeds return to zero so that later updates on the shared scene do not keep moving the
    // camera and light.
    shared->camera().setSpeed({0, 0, 0});
    light.setSpeed({0, 0, 0});
    light.setPosition(savedLightPosition);
    // The simulation sees the camera at 0 and the light at 5, both unmoved. Both nodes see the
    // light at 6, so it moved between the simulation and the first object.
    EXPECT_EQ(log, (std::vector<std::string>{"update simulation, camera at 0, light at 5",
                                             "update first, light at 6", "update second, light at 6",
                                             "render simulation", "render first", "render second"}));
    // The camera did move in this update, and since the simulation logged 0, it moved afterwards.
    EXPECT_EQ(shared->camera().position().x, 1.0f);
    EXPECT_EQ(simulation->pixelAtRender, (std::array<unsigned char, 4>{0, 0, 0, 0}));
    EXPECT_EQ(simulation->modelviewAtRender, cameraModelview);
    // Makes sure the stray translation is not the camera's matrix by chance, in which case the
    // equality above would prove nothing.
    EXPECT_NE(cameraModelview, glm::translate(glm::mat4(1.0f), glm::vec3(7, 7, 7)));
    shared->setObjects(savedObjects);
    shared->setSimulator(savedSimulator);
}
} // namespace
