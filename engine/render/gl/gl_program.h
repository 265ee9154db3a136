#pragma once

#include <GLES3/gl3.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::gl {

// A linked GLSL ES program with its uniform locations looked up once.
class Program {
  public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; on failure logs the compiler's message under `name` and stays invalid.
    bool Build(std::string_view name, const char* vertexSource, const char* fragmentSource);
    bool Valid() const { return id_ != 0; }
    // Deletes the program now (the context must be current).
    void Release();
    GLuint Id() const { return id_; }
    void Use() const { glUseProgram(id_); }
    // -1 when the program has no such active uniform (GL ignores writes to -1).
    GLint Uniform(const char* name);

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace engine::gl
