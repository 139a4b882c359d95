#include "engine/LoadShaders.h"

#include "engine/FatalError.h"
#include "engine/Platform.h"

#include <vector>

namespace {

// A stage as handed to the compiler; an absent stage has no shader and an empty text.
struct ShaderStage {
    GLuint shader = 0;
    std::string text;
    bool compiled = true;
};

// Shader and program logs are read the same way, through their own pair of entry points.
std::string InfoLog(GLuint object, PFNGLGETSHADERIVPROC getParameter, PFNGLGETSHADERINFOLOGPROC getLog) {
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::vector<GLchar> log(static_cast<size_t>(length) + 1, '\0');
    getLog(object, length, nullptr, log.data());
    return log.data();
}

ShaderStage CompileStage(GLenum type, const std::optional<std::string>& source,
                         const std::optional<std::string>& prefix) {
    ShaderStage stage;
    if (!source) {
        return stage;
    }
    stage.text = prefix.value_or("") + *source;
    stage.shader = glCreateShader(type);
    const GLchar* text = stage.text.c_str();
    glShaderSource(stage.shader, 1, &text, nullptr);
    glCompileShader(stage.shader);
    GLint status = GL_FALSE;
    glGetShaderiv(stage.shader, GL_COMPILE_STATUS, &status);
    stage.compiled = status == GL_TRUE;
    // Compilers also log warnings for shaders that compile, so every non-empty log is shown.
    std::string log = InfoLog(stage.shader, glGetShaderiv, glGetShaderInfoLog);
    if (!log.empty()) {
        LogMessage("Warning: shader log: %s\n", log.c_str());
    }
    return stage;
}

// The program owns the shader from here on; flagging it lets it go with the program.
void AttachAndRelease(GLuint program, const ShaderStage& stage) {
    if (stage.shader != 0) {
        glAttachShader(program, stage.shader);
        glDeleteShader(stage.shader);
    }
}

} // namespace

// The failure messages show an absent source as an empty text.
GLuint LoadShaders(const std::optional<std::string>& vertexSource,
                   const std::optional<std::string>& fragmentSource,
                   const std::optional<std::string>& prefix) {
    if (!vertexSource && !fragmentSource) {
        FatalError("Error: can't load empty shaders");
    }
    // The fragment stage is compiled even after a vertex failure so that both logs are shown.
    ShaderStage vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, prefix);
    ShaderStage fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, prefix);
    if (!vertex.compiled || !fragment.compiled) {
        FatalError("Error: couldn't compile shaders:\n%s\n%s\n", vertex.text.c_str(), fragment.text.c_str());
    }
    GLuint program = glCreateProgram();
    AttachAndRelease(program, vertex);
    AttachAndRelease(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        FatalError("Error: couldn't link shaders:\n%s\n%s\n%s\n",
                   InfoLog(program, glGetProgramiv, glGetProgramInfoLog).c_str(), vertex.text.c_str(),
                   fragment.text.c_str());
    }
    return program;
}
