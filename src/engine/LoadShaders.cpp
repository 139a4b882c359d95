#include "engine/LoadShaders.h"

#include "engine/FatalError.h"
#include "engine/Platform.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A stage as handed to the compiler; an absent stage has no shader and an empty text.
struct ShaderStage {
    GLuint shader = 0;
    std::string text;
    std::string log;
    bool compiled = true;
};

// An alert taller than the screen hides its button, so it shows this many lines of a log.
constexpr size_t kAlertLogLines = 16;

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
    stage.log = InfoLog(stage.shader, glGetShaderiv, glGetShaderInfoLog);
    if (!stage.log.empty()) {
        LogMessage("Warning: shader log: %s\n", stage.log.c_str());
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

std::string PrefixNote(const std::optional<std::string>& prefix) {
    if (!prefix || prefix->empty()) {
        return {};
    }
    std::string note = *prefix;
    std::replace(note.begin(), note.end(), '\n', ' ');
    return " (after the prefix " + note.substr(0, note.find_last_not_of(' ') + 1) + ")";
}

std::string CompileSummary(const ShaderStage& vertex, const ShaderStage& fragment, const ShaderNames& names,
                           const std::optional<std::string>& prefix) {
    std::string summary = "Error: couldn't compile shaders:\n";
    for (const auto& [stage, name] :
         {std::pair{&vertex, &names.vertex}, std::pair{&fragment, &names.fragment}}) {
        if (!stage->compiled) {
            summary += *name + PrefixNote(prefix) + ":\n" + FirstLines(stage->log, kAlertLogLines);
        }
    }
    return summary + "The sources are on standard error.\n";
}

std::string LinkSummary(const std::string& log, const ShaderNames& names,
                        const std::optional<std::string>& prefix) {
    return "Error: couldn't link shaders " + names.vertex + " and " + names.fragment + PrefixNote(prefix) +
           ":\n" + FirstLines(log, kAlertLogLines) + "The sources are on standard error.\n";
}

} // namespace

std::string FirstLines(const std::string& text, size_t maxLines) {
    size_t end = 0;
    size_t lines = 0;
    while (end < text.size() && lines < maxLines) {
        const size_t newline = text.find('\n', end);
        end = newline == std::string::npos ? text.size() : newline + 1;
        ++lines;
    }
    std::string shown = text.substr(0, end);
    if (!shown.empty() && shown.back() != '\n') {
        shown += '\n';
    }
    const auto more = std::count(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), '\n') +
                      (text.size() > end && text.back() != '\n' ? 1 : 0);
    if (more > 0) {
        shown += "(" + std::to_string(more) + " more lines)\n";
    }
    return shown;
}

// The failure messages show an absent source as an empty text.
GLuint LoadShaders(const std::optional<std::string>& vertexSource,
                   const std::optional<std::string>& fragmentSource, const std::optional<std::string>& prefix,
                   const ShaderNames& names) {
    if (!vertexSource && !fragmentSource) {
        FatalError("Error: can't load empty shaders");
    }
    // The fragment stage is compiled even after a vertex failure so that both logs are shown.
    ShaderStage vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, prefix);
    ShaderStage fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, prefix);
    if (!vertex.compiled || !fragment.compiled) {
        FatalErrorWithSummary("Error: couldn't compile shaders:\n" + vertex.text + "\n" + fragment.text +
                                  "\n",
                              CompileSummary(vertex, fragment, names, prefix));
    }
    GLuint program = glCreateProgram();
    AttachAndRelease(program, vertex);
    AttachAndRelease(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        const std::string log = InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        FatalErrorWithSummary("Error: couldn't link shaders:\n" + log + "\n" + vertex.text + "\n" +
                                  fragment.text + "\n",
                              LinkSummary(log, names, prefix));
    }
    return program;
}
