#pragma once
// The pass-2 programs of the GPU renderer, built once per process by the
// first renderer and shared by all.

#include "graphics/glHeaders.h"

struct GPUPass2Programs {
    GLuint triangles = 0;          // "vertexShaderPass2", lit colour
    GLuint texturedTriangles = 0;  // "vertexShaderPass2" with "fragmentShaderPass2"
    GLuint points = 0;             // "vertexShader_Points_Pass2"
    GLuint edges = 0;              // "vertexShader_Edges_Pass2"
};

// Checks what the renderer needs of the context and builds the programs on
// the first call; throws 1 (after its message) when something is missing or a
// program does not compile, so that a later call tries again.
const GPUPass2Programs& gpuPass2Programs();
