/*
 * Turns a pair of GLSL sources into a linked GL program and caches its uniform locations by name.
 * Build compiles both stages, links them and swaps in the new program only on success, so a failed
 * rebuild keeps the previous program and its cache. Every call that reaches GL needs the context
 * current, including the destructor while a program is still held.
 */
#include "engine/render/gl/gl_program.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"

namespace engine::gl {
namespace {

GLuint Compile(GLenum type, const char* source, std::string_view name) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so log.data() is a terminated string even when the driver reports
    // no message.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    Log::Error(std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                   " shader did not compile: " + log.data(),
               "Renderer");
    glDeleteShader(shader);
    return 0;
}

}  // namespace

Program::~Program() {
    Release();
}

void Program::Release() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
    uniforms_.clear();
}

bool Program::Build(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name);
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, name) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        Log::Error(std::string(name) + " program did not link: " + log.data(), "Renderer");
        glDeleteProgram(program);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = program;
    // Locations belong to one linked program and may differ in the next.
    uniforms_.clear();
    return true;
}

GLint Program::Uniform(const char* name) {
    auto it = uniforms_.find(name);
    if (it != uniforms_.end()) return it->second;
    GLint location = glGetUniformLocation(id_, name);
    // A -1 is cached too, so a missing uniform isn't queried again.
    uniforms_.emplace(name, location);
    return location;
}

}  // namespace engine::gl
