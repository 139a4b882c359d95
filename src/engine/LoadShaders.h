#pragma once
// Builds a linked GLSL program from a vertex and a fragment source, either of which may be absent.
#include <epoxy/gl.h>

#include <optional>
#include <string>

// The prefix (usually #define lines) goes in front of each present source with nothing between.
// Every failure is fatal, so the returned program can be used at once.
GLuint LoadShaders(const std::optional<std::string>& vertexSource,
                   const std::optional<std::string>& fragmentSource,
                   const std::optional<std::string>& prefix);
