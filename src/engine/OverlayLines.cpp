/*
 * Brackets a batch of debug lines: the program BeginOverlay returns must be handed to EndOverlay,
 * with only vertex-level calls between.
 */
#include "engine/OverlayLines.h"

GLint BeginOverlay(GLbyte red, GLbyte green, GLbyte blue) {
    glColor3b(red, green, blue);
    glDisable(GL_LIGHTING);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glUseProgram(0);
    glBegin(GL_LINES);
    return program;
}

void EndOverlay(GLint program) {
    glEnd();
    glEnable(GL_LIGHTING);
    glUseProgram(static_cast<GLuint>(program));
}
