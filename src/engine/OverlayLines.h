#pragma once
// Debug line overlays drawn unlit with the fixed pipeline: the octree's boxes and normals, and the
// level of detail's patch boxes and normals.
#include <epoxy/gl.h>

// A normal line is the normal divided by this: five times its length.
constexpr float kNormalLineScale = 0.2f;

// Sets the colour, switches lighting and the program off and opens GL_LINES; returns the program
// that was current.
GLint BeginOverlay(GLbyte red, GLbyte green, GLbyte blue);
// Closes GL_LINES, switches lighting on and makes the program current again.
void EndOverlay(GLint program);
