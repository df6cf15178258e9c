#pragma once
// The graphics window's mouse: the right button turns the camera, the
// middle button zooms, the left button moves the simulated handle when the
// window drives it (handleDriver.h).

struct MouseState {
    double lastX = 0, lastY = 0;
    bool right = false, middle = false, left = false;
    int modifiers = 0;  // GLUT_ACTIVE_SHIFT, GLUT_ACTIVE_CTRL at the press
};

MouseState& mouseState();

void mouseButton(int button, int state, int x, int y);
void mouseMotion(int x, int y);
