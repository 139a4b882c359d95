#pragma once
// Builds a linked GLSL program from a vertex and a fragment source, either of which may be absent.
#include <epoxy/gl.h>

#include <optional>
#include <string>

// What the failure alert calls the two sources: their files.
struct ShaderNames {
    std::string vertex = "vertex shader";
    std::string fragment = "fragment shader";
};

// The prefix (usually #define lines) goes in front of each present source with nothing between.
// Every failure is fatal, so the returned program can be used at once. The message on stderr holds
// the whole sources; the alert names the sources and shows the compiler's or linker's log.
GLuint LoadShaders(const std::optional<std::string>& vertexSource,
                   const std::optional<std::string>& fragmentSource, const std::optional<std::string>& prefix,
                   const ShaderNames& names = {});

// The alert's text: the first maxLines lines of text, and how many more there are.
std::string FirstLines(const std::string& text, size_t maxLines);
