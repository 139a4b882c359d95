/*
 * Saves GL state on construction, replaces it with neutral bindings, and restores it on
 * destruction. The guard must therefore enclose the foreign drawing in one scope, with the same
 * context current at both ends.
 */
#include "engine/SceneStateGuard.h"

SceneStateGuard::SceneStateGuard() {
    // The queries come before the resets below, which would otherwise be what gets saved.
    glGetIntegerv(GL_VIEWPORT, viewport_.data());
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActiveTexture_);
    glPushAttrib(GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

SceneStateGuard::~SceneStateGuard() {
    // Pops match the pushes in the constructor, so code inside the scope must leave both attribute
    // stacks balanced.
    glPopClientAttrib();
    glPopAttrib();
    glClientActiveTexture(static_cast<GLenum>(clientActiveTexture_));
    glActiveTexture(static_cast<GLenum>(activeTexture_));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
    glUseProgram(static_cast<GLuint>(program_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}
