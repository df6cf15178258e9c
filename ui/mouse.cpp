/*
 * Turns pointer motion into camera and handle moves. mouseButton stores the held buttons and the
 * pointer position in one shared MouseState; mouseMotion takes the difference from that position,
 * moves it along and acts for each held button.
 */
#include "ui/mouse.h"

#include "graphics/glHeaders.h"

#include "scene/orbitCamera.h"
#include "ui/uiScene.h"

MouseState& mouseState() {
    static MouseState state;
    return state;
}

void mouseButton(int button, int state, int x, int y) {
    MouseState& m = mouseState();
    const bool down = state == GLUT_DOWN;
    if (button == GLUT_RIGHT_BUTTON) m.right = down;
    if (button == GLUT_MIDDLE_BUTTON) m.middle = down;
    if (button == GLUT_LEFT_BUTTON) {
        m.left = down;
        // Read at the press and kept for the whole drag, because GLUT does not allow
        // glutGetModifiers in a motion callback.
        if (down) m.modifiers = glutGetModifiers();
    }
    // Without this, the first motion of a drag would be measured from where the previous one
    // ended, and the view would jump.
    m.lastX = x;
    m.lastY = y;
}

void mouseMotion(int x, int y) {
    MouseState& m = mouseState();
    UiScene& ui = uiScene();
    const double dx = x - m.lastX, dy = y - m.lastY;
    m.lastX = x;
    m.lastY = y;
    // The camera tells the state about every turn of its device map (its
    // turn listener), which keeps the held object steady.
    if (m.right) {
        ui.camera->rotateLongitude(0.2 * dx);
        ui.camera->rotateLatitude(0.2 * dy);
    }
    if (m.middle) ui.camera->zoom(0.1 * dy * ui.scene.cameraRadius);
    if (m.left && ui.handle.active()) {
        // Ctrl is tested first, so it wins when Shift is held too.
        HandleDriver::DragMode mode = (m.modifiers & GLUT_ACTIVE_CTRL)    ? HandleDriver::DragMode::Rotate
                                      : (m.modifiers & GLUT_ACTIVE_SHIFT) ? HandleDriver::DragMode::Depth
                                                                          : HandleDriver::DragMode::Plane;
        ui.handle.drag(static_cast<int>(dx), static_cast<int>(dy), mode);
    }
    glutPostRedisplay();
}
