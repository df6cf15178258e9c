/*
 * Hands the camera's pose to gluLookAt and sets up viewport and perspective, leaving modelview as
 * the current matrix mode.
 */
#include "ui/cameraView.h"

#include <GL/glu.h>

#include "scene/orbitCamera.h"

void lookThrough(const OrbitCamera& camera) {
    double eye[3], focus[3], up[3];
    camera.getEye(eye);
    camera.getFocus(focus);
    camera.getUp(up);
    gluLookAt(eye[0], eye[1], eye[2], focus[0], focus[1], focus[2], up[0], up[1], up[2]);
}

void setProjection(int width, int height, double nearDistance, double farDistance) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A height of 0 is replaced by 1, which avoids dividing by zero.
    gluPerspective(45.0, static_cast<double>(width) / (height > 0 ? height : 1), nearDistance, farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
