/*
 * Turns shader sources into a linked GL program, compiling each stage with the profile's header in
 * front. HasExtension checks the context's extension names one by one. A failed compile or link
 * deletes the objects made so far and raises an Exception carrying the driver's log.
 */
#include "platform/sdl/GlApi.h"

#include <cstring>
#include <string>

#include "platform/Errors.h"

namespace platform::gl {

namespace {

GLuint Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  // The system's language version and precision come first.
  const char* parts[2] = {Profile().shaderHeader, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    // A log longer than 2047 characters is cut. The zeroed buffer keeps it terminated even if the
    // driver writes nothing.
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw Exception(std::string("shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The vertex shader is already made, so it is deleted before the fragment failure propagates.
    glDeleteShader(vs);
    throw;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only flagged for deletion here; GL frees them with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw Exception(std::string("shader program does not link: ") + log);
  }
  return program;
}

bool HasExtension(const char* extension) {
  GLint count = 0;
  // Core contexts list extensions by index. If the query leaves the count at 0, no extension is
  // found.
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* name =
        reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (name && std::strcmp(name, extension) == 0) return true;
  }
  return false;
}

}  // namespace platform::gl
