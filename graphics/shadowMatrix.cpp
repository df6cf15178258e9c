/*
 * Builds the projection onto a plane and stacks it on the modelview matrix.
 */
#include "graphics/shadowMatrix.h"

#include "graphics/glHeaders.h"

void shadowMatrix(const double plane[4], const double light[4], double m[16]) {
    const double dot = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
    // For plane (0, 1, 0, 0) and light (0, 1, 0, 0) dot is 1 and the y row becomes zero, so (2, 3,
    // 4, 1) lands on (2, 0, 4, 1).
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            m[4 * column + row] = (row == column ? dot : 0.0) - light[row] * plane[column];
}

void pushShadowMatrix(const double plane[4], const double light[4]) {
    double m[16];
    shadowMatrix(plane, light, m);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(m);
}
