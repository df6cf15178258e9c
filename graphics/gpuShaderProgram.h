#pragma once
// Compiling and linking the GPU renderer's GLSL programs.

#include "graphics/glHeaders.h"

// A linked program of one vertex and one fragment source, each preceded by
// the GLSL version and `defines`; 0 after a failure, whose compiler or linker
// listing has gone to standard output.
GLuint buildShaderProgram(const char* vertexSource, const char* fragmentSource, const char* defines = "");

// Test switch: while on, every source fails to compile, as a broken driver's
// compiler would make it.
void forceShaderCompileFailure(bool on);
