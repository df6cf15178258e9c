/*
 * Opens the display through initGLUTDisplay before any other GLUT call, then creates a 64 by 64
 * window, which GLUT makes current on creation.
 */
#include "graphics/glContext.h"

#include "graphics/glHeaders.h"
#include "graphics/glutDisplay.h"

#include <epoxy/glx.h>

bool hasCurrentGLContext() { return glXGetCurrentContext() != nullptr; }

bool createGLUTContext(const char* title) {
    int argc = 1;
    char name[] = "hapticsim";
    char* argv[] = {name, nullptr};
    if (!initGLUTDisplay(argc, argv)) return false;
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow(title);
    return true;
}
