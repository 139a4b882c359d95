/*
 * Holds the process-wide scene, prepares the GL state once in its constructor and then carries
 * each frame through update and render. An update handles the debug keys, then the simulator, the
 * camera, the lights and the objects; rendering applies the camera transformation before anything
 * is drawn. Key presses arrive through the shared pressedKeys and end as flipped flags in
 * globalSettings. The simulator is optional and is tested before each use.
 */
#include "engine/Scene.h"

#include "engine/FatalError.h"
#include "engine/Globals.h"
#include "engine/Light.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <epoxy/gl.h>

namespace {
constexpr int kF3 = 0xF706, kF4 = 0xF707, kF5 = 0xF708, kF6 = 0xF709;

// The debug flag a key toggles, or nothing for keys the scene does not handle.
uint8_t* DebugFlagForKey(int code) {
    switch (code) {
    case kF3:
        return &globalSettings.wireframe;
    case kF4:
        return &globalSettings.displayNormals;
    case kF5:
        return &globalSettings.displayOctree;
    case kF6:
        return &globalSettings.disableVFC;
    default:
        return nullptr;
    }
}

// Keys are held as decimal text: "63238" becomes 0xF706, which is kF3. Text without a leading
// number gives -1, which matches no case in DebugFlagForKey.
int KeyCode(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() ? -1 : static_cast<int>(value);
}
} // namespace

// "4.6.0" gives 4. A null string or one such as "OpenGL ES 3.0" gives 0, which CheckGLVersion
// rejects like version 1.
int GLMajorVersion(const char* version) {
    if (version == nullptr || !std::isdigit(static_cast<unsigned char>(version[0]))) {
        return 0;
    }
    return version[0] - '0';
}

void CheckGLVersion(const char* version) {
    if (GLMajorVersion(version) <= 1) {
        FatalError("Error: OpenGL 2.0 required");
    }
}

// Only the first six characters are compared, so "NVIDIA Corporation" gives 2; a null vendor gives
// 1.
int32_t GPUVendorFromString(const char* vendor) {
    return vendor != nullptr && std::strncmp(vendor, "NVIDIA", 6) == 0 ? 2 : 1;
}

Scene* Scene::sharedScene() {
    if (scene == nullptr) {
        scene = new Scene(); // lives until the process ends
    }
    return scene;
}

Scene::Scene() {
    // Checked before any other setup, so an unsuitable GL is reported first.
    CheckGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    globalInfo.gpuVendor = GPUVendorFromString(reinterpret_cast<const char*>(glGetString(GL_VENDOR)));

    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    for (GLenum capability :
         {GL_DEPTH_TEST, GL_CULL_FACE, GL_COLOR_MATERIAL, GL_RESCALE_NORMAL, GL_MULTISAMPLE}) {
        glEnable(capability);
    }
    // Together with the clear depth of 1.0 this keeps the nearest fragment; at equal depth the one
    // drawn first stays.
    glDepthFunc(GL_LESS);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    lights_.reserve(2);
    // Spares early reallocations and is no limit on the number of objects.
    objects_.reserve(20);
    camera_ = std::make_unique<Camera>();
}

void Scene::reshape(const std::array<int, 2>& size) {
    camera_->reshape(size);
    for (const auto& object : objects_) {
        object->reshape(size);
    }
}

// The simulator runs before the camera, lights and objects, so what it changes on them is taken up
// by their updates in the same frame.
void Scene::update() {
    processKeys();
    if (simulator_) {
        simulator_->update();
    }
    camera_->update();
    for (const auto& light : lights_) {
        light->update();
    }
    for (const auto& object : objects_) {
        object->update();
    }
}

void Scene::render() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Resets whichever matrix stack is selected, so GL_MODELVIEW has to be current when a frame
    // starts.
    glLoadIdentity();
    camera_->applyCameraTransformation();
    if (simulator_) {
        simulator_->render();
    }
    for (const auto& light : lights_) {
        light->render();
    }
    for (const auto& object : objects_) {
        object->render();
    }
}

void Scene::processKeys() {
    // Keys are collected first and removed after the loop, because removing one from pressedKeys
    // during the iteration could invalidate it. Keys without a debug flag stay in the set.
    std::vector<std::string> handled;
    for (const std::string& key : pressedKeys) {
        if (uint8_t* flag = DebugFlagForKey(KeyCode(key))) {
            *flag = *flag ? 0 : 1;
            handled.push_back(key);
        }
    }
    // Every handled key is consumed, so one press toggles once however many keys are held.
    for (const std::string& key : handled) {
        RemovePressedKey(key);
    }
}
