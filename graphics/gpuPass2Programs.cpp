/*
 * Builds the four pass-2 shader programs on first use and hands the same set to later callers. The
 * context is checked before anything is compiled, and a missing feature or a failed build prints a
 * message and throws 1.
 */
#include "graphics/gpuPass2Programs.h"

#include "graphics/glExtensions.h"
#include "graphics/gpuShaderProgram.h"
#include "graphics/gpuShaderSources.h"

#include <cstdio>

namespace {
[[noreturn]] void fail(const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    throw 1;
}

void checkContext() {
    GLint vertexTextureUnits = 0;
    // Below GL 2.0 the query is skipped and the count stays 0, so such a context fails with the
    // same message.
    if (epoxy_gl_version() >= 20) glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexTextureUnits);
    if (vertexTextureUnits == 0) fail("Error: did not detect the vertex texture fetch NV_vertex_program3 extension.\n");
    // Framebuffer objects stand in for p-buffers and render-to-texture.
    if (epoxy_gl_version() < 30 && !isExtensionSupported("GL_ARB_framebuffer_object"))
        fail("Error: did not detect framebuffer objects (GL_ARB_framebuffer_object).\n");
}

GLuint build(const char* vertexSource, const char* fragmentSource, const char* failure) {
    const GLuint program = buildShaderProgram(vertexSource, fragmentSource);
    if (program == 0) fail(failure);
    return program;
}
}  // namespace

const GPUPass2Programs& gpuPass2Programs() {
    static GPUPass2Programs programs;
    static bool built = false;
    if (built) return programs;
    checkContext();
    GPUPass2Programs p;
    p.triangles = build(kVertexShaderPass2Source, kColourFragmentSource, "Error loading vertex program.\n");
    p.points = build(kVertexShaderPointsPass2Source, kColourFragmentSource, "Error loading vertex program for points.\n");
    p.edges = build(kVertexShaderEdgesPass2Source, kColourFragmentSource, "Error loading vertex program for edges.\n");
    p.texturedTriangles =
        build(kVertexShaderPass2Source, kFragmentShaderPass2Source, "Error loading pass 2 fragment program.\n");
    // Published only once all four are built: a throw above leaves built false and programs
    // untouched, so the next call starts over.
    programs = p;
    built = true;
    return programs;
}
