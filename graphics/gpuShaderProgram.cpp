/*
 * Turns a vertex and a fragment source into a linked GLSL program. Failures do not throw: the
 * compiler's or linker's log is printed and 0 is returned, which callers must test for. Both
 * shaders get the same preamble, and a test switch can make every compile fail.
 */
#include "graphics/gpuShaderProgram.h"

#include <cstdio>
#include <string>

namespace {
bool compileFailureForced = false;

const char* const kSeparator = "---------------------------------------------------\n";

// The shader compiler's report, in the form a runtime error handler gives it:
// what failed, the error and the compiler's listing between two rules.
void printCompilerReport(const char* kind, const std::string& error, const std::string& listing) {
    std::printf("%s\n\n%s%s\n\n%s\n%s", kind, kSeparator, error.c_str(), listing.c_str(), kSeparator);
    std::fflush(stdout);
}

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing null. At least one character is reserved, so an empty
    // log still gives a valid buffer, and the text is cut at the first null below.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) glGetProgramInfoLog(object, length, nullptr, log.data());
    else glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

GLuint compileShader(GLenum type, const char* source, const char* defines) {
    // The version directive must precede everything but comments and blanks, so defines follow it.
    // They must end with a line break, or the next text would join their last line.
    const std::string text = std::string("#version 120\n") + defines + (compileFailureForced ? "#error forced\n" : "") +
                             source;
    const GLuint shader = glCreateShader(type);
    const char* p = text.c_str();
    glShaderSource(shader, 1, &p, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    printCompilerReport("compiler error", "The compile returned an error.", infoLog(shader, false));
    glDeleteShader(shader);
    return 0;
}
}  // namespace

void forceShaderCompileFailure(bool on) { compileFailureForced = on; }

GLuint buildShaderProgram(const char* vertexSource, const char* fragmentSource, const char* defines) {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource, defines);
    // The fragment source is not compiled once the vertex source has failed, so a failed build
    // prints one report.
    const GLuint fragment = vertex ? compileShader(GL_FRAGMENT_SHADER, fragmentSource, defines) : 0;
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            printCompilerReport("program load error", "The program could not be linked.", infoLog(program, true));
            // Only the program is deleted here; the shaders are dropped below on success and
            // failure alike.
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A linked program keeps what it needs; the shaders go with it.
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return program;
}
