#include "engine/Light.h"
#include "engine/Globals.h"
#include "engine/Scene.h"

#include <cstdlib>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Light numbers count every light of the run, so each case runs in a fresh child process and
// reports through its exit status (0 = every expectation held).
namespace {
bool LightHasFixedValues(GLenum light, const GLfloat (&position)[4]) {
    const std::pair<GLenum, std::vector<GLfloat>> expected[] = {
        {GL_AMBIENT, {0.1f, 0.1f, 0.1f, 1.0f}},
        {GL_DIFFUSE, {1.0f, 1.0f, 1.0f, 1.0f}},
        {GL_SPECULAR, {1.0f, 1.0f, 1.0f, 1.0f}},
        {GL_POSITION, {position[0], position[1], position[2], position[3]}},
    };
    for (const auto& [parameter, values] : expected) {
        GLfloat actual[4];
        glGetLightfv(light, parameter, actual);
        if (std::vector<GLfloat>(actual, actual + 4) != values) {
            return false;
        }
    }
    return true;
}

TEST(LightTest, FirstLightSwitchesLightingOnSecondLeavesItAlone) {
    EXPECT_EXIT(
        {
            glDisable(GL_LIGHTING);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            Light first;
            bool ok = glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT0) &&
                      LightHasFixedValues(GL_LIGHT0, {0.0f, 0.0f, 0.0f, 1.0f});
            glDisable(GL_LIGHTING);
            glTranslatef(1.0f, 2.0f, 3.0f); // the position is taken under the modelview of creation
            Light second;
            second.setPosition({0.0f, 70.0f, 0.0f});
            ok = ok && !glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT1) &&
                 LightHasFixedValues(GL_LIGHT1, {1.0f, 2.0f, 3.0f, 1.0f});
            std::exit(ok ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LightTest, NinthLightIsFatalEvenAfterDestroyingSome) {
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<Light>> lights;
            for (int i = 0; i < 8; ++i) {
                lights.push_back(std::make_unique<Light>());
            }
            lights.erase(lights.begin(), lights.begin() + 4);
            Light ninth;
        },
        testing::ExitedWithCode(1), "^Error: more than 8 lights instantiated$");
}

// The scene's set holds the only reference, as in the application; each way of letting go of it must
// leave a set that no longer counts the light by the time the light is destroyed.
struct LettingGo {
    const char* name;
    void (*release)(LightSet& lights);
};

void PrintTo(const LettingGo& way, std::ostream* out) {
    *out << way.name;
}

class LightRelease : public testing::TestWithParam<LettingGo> {};

TEST_P(LightRelease, DestroyingTheOnlyLightSwitchesLightingOff) {
    EXPECT_EXIT(
        {
            Scene* shared = Scene::sharedScene();
            shared->lights().insert(std::make_shared<Light>());
            bool litWhileHeld = glIsEnabled(GL_LIGHTING) && glIsEnabled(GL_LIGHT0);
            GetParam().release(shared->lights());
            std::exit(litWhileHeld && shared->lights().empty() && !glIsEnabled(GL_LIGHTING) &&
                              !glIsEnabled(GL_LIGHT0)
                          ? 0
                          : 3);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LightRelease,
    testing::Values(LettingGo{"eraseFirst", [](LightSet& lights) { lights.erase(lights.begin()); }},
                    LettingGo{"eraseByReference", [](LightSet& lights) { lights.erase(*lights.begin()); }},
                    LettingGo{"clear", [](LightSet& lights) { lights.clear(); }},
                    LettingGo{"setLightsEmpty", [](LightSet&) { scene->setLights({}); }}),
    [](const testing::TestParamInfo<LettingGo>& test) { return test.param.name; });
} // namespace
