#pragma once
// The OpenGL headers in the one order that works: libepoxy must come before
// any other GL header, since it supplies every entry point past OpenGL 1.1.

#include <epoxy/gl.h>

#include <GL/freeglut.h>
#include <GL/glu.h>
