#pragma once
// The GL context of the programs that draw without a window of their own:
// tests, benchmarks and the off-screen renderer.

// True when the calling thread has a current GL context.
bool hasCurrentGLContext();

// Initialises GLUT and creates a small double-buffered RGB window with depth,
// whose context becomes current; the window is not needed for drawing, which
// goes to an OffscreenTarget. Returns false (after a message) when no display
// can be opened. The program closes the display (see glutDisplay.h).
bool createGLUTContext(const char* title);
