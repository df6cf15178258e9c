#include "graphics/glContext.h"

#include "graphics/glHeaders.h"

#include <epoxy/glx.h>

#include <cstdio>
#include <cstdlib>

bool hasCurrentGLContext() { return glXGetCurrentContext() != nullptr; }

bool createGLUTContext(const char* title) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "Error: no X display (DISPLAY is not set).\n");
        return false;
    }
    int argc = 1;
    char name[] = "hapticsim";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow(title);
    return true;
}
