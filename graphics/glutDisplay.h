#pragma once
// The X display of the programs that draw, from opening to closing.
//
// GL work still pending when the display closes is compiled by the software
// driver on the way out. In a plain exit GLUT closes the display last, after
// the driver's own static objects are gone, and the process then crashes.
// So every program that draws finishes its GL work and closes its windows
// and the display itself, before those objects are destroyed, on every path
// out: the end of main, an exit key, a fatal error's exit() (see
// displayExit/exitClosesDisplay.cpp).

// glutInit, once the X display accepts clients: one that refuses them (a
// busy server) is tried again for up to 30 s. Returns false after a message
// when it never does, or when there is no display to try.
bool initGLUTDisplay(int& argc, char** argv);

// Finishes the GL work, destroys every window and closes the display. Does
// nothing on any thread but the one that opened the display, in a forked
// child, or when the display is not open.
void closeDisplay();
