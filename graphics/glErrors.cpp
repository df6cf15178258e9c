/*
 * Takes one error from GL and flushes its report before std::exit, so the text is out before any
 * exit work starts.
 */
#include "graphics/glErrors.h"

#include "graphics/glHeaders.h"

#include <cstdio>
#include <cstdlib>

void exitOnGLError(const char* where) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    std::printf("OpenGL ERROR: %s: %s\n", reinterpret_cast<const char*>(gluErrorString(error)), where);
    std::fflush(stdout);
    std::exit(1);
}
