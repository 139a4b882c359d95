#include "engine/Light.h"

#include "engine/FatalError.h"
#include "engine/Globals.h"
#include "engine/Scene.h"

#include <cstdint>
#include <epoxy/gl.h>

namespace {
uint8_t numlights = 0; // lights created so far; never lowered, so numbers are never reused
uint8_t num = 0;       // number of the most recently created light
constexpr uint8_t kMaximumLights = 8;
} // namespace

Light::Light() {
    uint8_t n = numlights;
    num = n;
    numlights = static_cast<uint8_t>(n + 1);
    if (n == 0) {
        glEnable(GL_LIGHTING);
    } else if (n >= kMaximumLights) {
        FatalError("Error: more than 8 lights instantiated");
    }
    const GLenum light = GL_LIGHT0 + num;
    const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat placement[] = {position().x, position().y, position().z, 1.0f};
    const GLfloat specular[] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_POSITION, placement);
    glLightfv(light, GL_SPECULAR, specular);
    glEnable(light);
}

// A light keeps no number of its own: the one it can switch off is that of the newest light.
Light::~Light() {
    glDisable(GL_LIGHT0 + num);
    if (scene == nullptr || scene->lights().empty()) {
        glDisable(GL_LIGHTING);
    }
}
