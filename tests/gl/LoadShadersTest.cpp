/*
 * Links real programs through LoadShaders in the current GL context, and reads what failing loads
 * leave on stderr. The fixture empties the test platform's record before each test, and its load
 * helper keeps each program so that TearDown can delete it. Tests of successful loads query GL and
 * the recorded log lines. Death tests call LoadShaders directly in a child process, where the
 * parent sees just the exit code and stderr, so whatever they check from the platform has to be
 * printed there first.
 */
#include "engine/LoadShaders.h"

#include "support/TestPlatform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

// With no #version line GLSL 1.10 applies, which has gl_Vertex and gl_FragColor, and a prefix can
// be put in front without displacing a directive that must come first.
const std::string kVertex = "void main() { gl_Position = gl_Vertex; }\n";
const std::string kFragment = "void main() { gl_FragColor = vec4(1.0); }\n";
// Mesa logs a warning for an unknown extension asked for with "warn" and still compiles the shader.
const std::string kWarning = "#extension GL_FOO_unknown : warn\n";
// Also pasted into a regular expression by a death test, so it must stay free of characters
// special there.
const std::string kLogPrefix = "Warning: shader log: ";

// Mesa skips compiling a source it has already linked once (also across runs, in its disk cache) and
// then logs nothing, so a source whose log a test reads must be new to the cache.
std::string NeverSeen(const std::string& source) {
    // The clock tells runs apart, and the counter tells apart two calls that fall on the same
    // clock tick. Both go into a trailing GLSL comment, so the shader's meaning is unchanged; the
    // source must end in a newline for that comment to get its own line.
    static int count = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    return source + "// " + std::to_string(now) + " " + std::to_string(++count) + "\n";
}

// The test host that also echoes log lines to stderr, so a death test sees the warnings before the error.
class EchoingPlatform : public TestPlatform {
  public:
    void log(const std::string& line) override { std::fputs(line.c_str(), stderr); }
};

// SetPlatform gets a bare pointer, so the platform is static to outlive this call. Call it inside
// a death test's statement: the swap then happens in the child process and the parent keeps its
// recording platform.
void EchoLog() {
    static EchoingPlatform platform;
    SetPlatform(&platform);
}

GLint ProgramParameter(GLuint program, GLenum name) {
    // A failed query leaves the value untouched, so an invalid program reads as GL_FALSE.
    GLint value = 0;
    glGetProgramiv(program, name, &value);
    return value;
}

std::vector<GLuint> AttachedShaders(GLuint program) {
    // Room for four, though two are the most expected, so that a stray extra shader shows up in
    // the count.
    std::vector<GLuint> shaders(4, 0);
    GLsizei count = 0;
    glGetAttachedShaders(program, static_cast<GLsizei>(shaders.size()), &count, shaders.data());
    shaders.resize(static_cast<size_t>(count));
    return shaders;
}

class LoadShadersTest : public testing::Test {
  protected:
    void SetUp() override { testPlatform().clear(); }
    void TearDown() override {
        // Deleting a program detaches its shaders, which frees those already flagged for deletion.
        // GL ignores a program name of 0.
        for (GLuint program : programs) {
            glDeleteProgram(program);
        }
    }
    GLuint load(const std::optional<std::string>& vertex, const std::optional<std::string>& fragment,
                const std::optional<std::string>& prefix) {
        programs.push_back(LoadShaders(vertex, fragment, prefix));
        return programs.back();
    }
    std::vector<GLuint> programs;
};

} // namespace

TEST_F(LoadShadersTest, LinksBothStagesAndFlagsThemForDeletion) {
    const GLuint program = load(kVertex, kFragment, std::nullopt);
    ASSERT_NE(program, 0u);
    EXPECT_EQ(ProgramParameter(program, GL_LINK_STATUS), GL_TRUE);
    const std::vector<GLuint> shaders = AttachedShaders(program);
    ASSERT_EQ(shaders.size(), 2u);
    // A shader flagged for deletion lives on while it is attached, so it can still be queried
    // here. Without the flag it would outlast its program and leak.
    for (GLuint shader : shaders) {
        GLint deleteStatus = GL_FALSE;
        glGetShaderiv(shader, GL_DELETE_STATUS, &deleteStatus);
        EXPECT_EQ(deleteStatus, GL_TRUE);
    }
    // Starts at -1 so that a failed query can't pass for "no program in use".
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    EXPECT_TRUE(testPlatform().logLines.empty());
}

TEST_F(LoadShadersTest, FragmentSourceAloneGivesOneFragmentShader) {
    const GLuint program = load(std::nullopt, kFragment, std::nullopt);
    EXPECT_EQ(ProgramParameter(program, GL_LINK_STATUS), GL_TRUE);
    const std::vector<GLuint> shaders = AttachedShaders(program);
    // One shader, not two: an absent stage must not be attached as an empty shader. Fixed-function
    // vertex processing stands in for it.
    ASSERT_EQ(shaders.size(), 1u);
    GLint type = 0;
    glGetShaderiv(shaders[0], GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);
}

TEST_F(LoadShadersTest, PrefixRunsIntoTheFirstLineOfEachSource) {
    // Each source compiles only when "void ma" is joined to its first line with nothing between.
    const GLuint program =
        load("in() { gl_Position = gl_Vertex; }\n", "in() { gl_FragColor = vec4(1.0); }\n", "void ma");
    EXPECT_EQ(ProgramParameter(program, GL_LINK_STATUS), GL_TRUE);
    EXPECT_EQ(AttachedShaders(program).size(), 2u);
}

TEST_F(LoadShadersTest, PrefixDefinesReachBothStages) {
    // A stage that misses the prefix meets the nonsense line and fails to compile, which would end
    // the whole test process.
    const std::string guard = "#ifndef SHADING\nthis is not glsl;\n#endif\n";
    const GLuint program = load(guard + kVertex, guard + kFragment, "#define SHADING\n");
    EXPECT_EQ(ProgramParameter(program, GL_LINK_STATUS), GL_TRUE);
}

TEST_F(LoadShadersTest, CompilerWarningsAreLoggedOncePerStageAndTheProgramIsReturned) {
    const GLuint program = load(NeverSeen(kWarning + kVertex), NeverSeen(kWarning + kFragment), std::nullopt);
    EXPECT_EQ(ProgramParameter(program, GL_LINK_STATUS), GL_TRUE);
    const std::vector<std::string>& lines = testPlatform().logLines;
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // "starts with" check.
        EXPECT_EQ(line.rfind(kLogPrefix, 0), 0u) << line;
        EXPECT_THAT(line, HasSubstr("GL_FOO_unknown"));
        EXPECT_EQ(line.back(), '\n');
    }
}

TEST_F(LoadShadersTest, WarningOfOneStageGivesOneLine) {
    load(kVertex, NeverSeen(kWarning + kFragment), std::nullopt);
    // The vertex source gives no warning and must add no empty line. Neither source contains
    // "fragment" in lower case, so the word has to come from the log.
    ASSERT_EQ(testPlatform().logLines.size(), 1u);
    EXPECT_THAT(testPlatform().logLines[0], HasSubstr("fragment"));
}

using LoadShadersDeathTest = LoadShadersTest;

TEST_F(LoadShadersDeathTest, BothSourcesAbsentIsFatal) {
    // A prefix by itself doesn't count as a source.
    EXPECT_EXIT(LoadShaders(std::nullopt, std::nullopt, "#define SHADING\n"), testing::ExitedWithCode(1),
                testing::EndsWith("Error: can't load empty shaders"));
}

TEST_F(LoadShadersDeathTest, CompileFailureShowsBothPrefixedSourcesVertexFirst) {
    const std::string prefix = "#define SHADING\n";
    const std::string badVertex = "void main() { gl_Position = ; }\n";
    // Each source ends in its own newline and gets one more, so a blank line separates the stages.
    // The match is on the end of stderr, which leaves room for compiler logs before it.
    const std::string message =
        "Error: couldn't compile shaders:\n" + prefix + badVertex + "\n" + prefix + kFragment + "\n";
    EXPECT_EXIT(LoadShaders(badVertex, kFragment, prefix), testing::ExitedWithCode(1),
                testing::EndsWith(message));
}

// EchoLog has to run first, because lines recorded in the child's memory would be lost to the
// parent. In the pattern "[^\n]*" keeps a match within one log line, while ".*" spans the lines
// between.
TEST_F(LoadShadersDeathTest, FragmentStageIsCompiledAfterTheVertexStageFailed) {
    // The fragment warning is logged after the vertex error and before the fatal error.
    EXPECT_EXIT(
        {
            EchoLog();
            LoadShaders("void main() { gl_Position = ; }\n", NeverSeen(kWarning + kFragment), std::nullopt);
        },
        testing::ExitedWithCode(1),
        testing::ContainsRegex(kLogPrefix + "[^\n]*error.*" + kLogPrefix + "[^\n]*GL_FOO_unknown.*" +
                               "Error: couldn't compile shaders:"));
}

TEST_F(LoadShadersDeathTest, CompileFailureShowsAnAbsentStageAsEmptyText) {
    const std::string badFragment = "void main() { gl_FragColor = vec4(; }\n";
    // The absent vertex stage still contributes its added newline, hence the blank line after the
    // header.
    EXPECT_EXIT(LoadShaders(std::nullopt, badFragment, std::nullopt), testing::ExitedWithCode(1),
                testing::EndsWith("Error: couldn't compile shaders:\n\n" + badFragment + "\n"));
}

TEST_F(LoadShadersDeathTest, LinkFailureShowsProgramLogThenBothSources) {
    const std::string prefix = "#define SHADING\n";
    // Compiles, but nothing defines helper() at link time.
    const std::string fragment = "vec4 helper();\nvoid main() { gl_FragColor = helper(); }\n";
    const std::string header = "Error: couldn't link shaders:\n";
    const std::string sources = "\n" + prefix + kVertex + "\n" + prefix + fragment + "\n";
    EXPECT_EXIT(LoadShaders(kVertex, fragment, prefix), testing::ExitedWithCode(1),
                testing::Truly([&](const std::string& output) {
                    const size_t start = output.rfind(header);
                    // Wraps around when the output is shorter than the sources, so it is used only
                    // behind the size check in endsWithSources. The 30-character header found at 0
                    // means end must exceed 30, which leaves at least one character of program
                    // log.
                    const size_t end = output.size() - sources.size();
                    const bool endsWithSources =
                        output.size() >= sources.size() && output.substr(end) == sources;
                    // A non-empty program log naming the missing function sits between header and sources.
                    return start != std::string::npos && endsWithSources && end > start + header.size() &&
                           output.substr(start + header.size(), end - start - header.size()).find("helper") !=
                               std::string::npos;
                }));
}

namespace {
// A source that fails on each of its many lines, so the compiler's log is long.
std::string ManyErrors(const std::string& stage) {
    std::string source = "void main() {\n";
    for (int i = 0; i < 300; ++i) {
        // Each name is different, so one error can't stand for the rest. The first is
        // "vertexUndeclared0" for the vertex stage, and no later name contains that text, so
        // finding it proves the log's beginning was kept.
        source += "    " + stage + "Undeclared" + std::to_string(i) + " = 1.0;\n";
    }
    return source + "}\n";
}
} // namespace

// The alert names the failing file and the variant and shows the log's lines, a screenful at most
// however long the sources; stderr still ends with the whole message.
TEST_F(LoadShadersDeathTest, FailureAlertNamesTheFileAndShowsABoundedLog) {
    struct Case {
        const char* what;
        std::string vertex;
        std::string fragment;
        std::string alertStart;
        std::string inLog;
    };
    // The alerts quote this without its newline. A compile failure names the one failing file, a
    // link failure names both.
    const std::string prefix = "#define SHADING\n";
    const std::string linkFragment = "vec4 helper();\nvoid main() { gl_FragColor = helper(); }\n";
    const Case cases[] = {
        {"vertex", ManyErrors("vertex"), kFragment,
         "Error: couldn't compile shaders:\na.vert (after the prefix #define SHADING):\n",
         "vertexUndeclared0"},
        {"fragment", kVertex, ManyErrors("fragment"),
         "Error: couldn't compile shaders:\na.frag (after the prefix #define SHADING):\n",
         "fragmentUndeclared0"},
        {"link", kVertex, linkFragment,
         "Error: couldn't link shaders a.vert and a.frag (after the prefix #define SHADING):\n", "helper"},
    };
    constexpr size_t kMostAlertLines = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                testPlatform().alertHook = [](const RecordedAlert& alert) {
                    // The hook runs in the child, so the alert is printed between markers for the
                    // parent to cut out of stderr.
                    std::fprintf(stderr, "<alert>%s</alert>", alert.message.c_str());
                };
                LoadShaders(c.vertex, c.fragment, prefix, ShaderNames{"a.vert", "a.frag"});
            },
            testing::ExitedWithCode(1), testing::Truly([&](const std::string& output) {
                const size_t open = output.find("<alert>");
                const size_t close = output.find("</alert>");
                // Without both markers the substr below would work on npos.
                if (open == std::string::npos || close == std::string::npos) {
                    return false;
                }
                // 7 is the length of "<alert>".
                const std::string alert = output.substr(open + 7, close - open - 7);
                const auto lines = static_cast<size_t>(std::count(alert.begin(), alert.end(), '\n'));
                const bool wholeAtEnd =
                    output.find(prefix + c.vertex + "\n" + prefix + c.fragment + "\n") != std::string::npos;
                return alert.starts_with(c.alertStart) && alert.find(c.inLog) != std::string::npos &&
                       lines <= kMostAlertLines && wholeAtEnd;
            }));
    }
}
