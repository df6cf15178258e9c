/*
 * Places a square floor under a bounding box, tells whether a light can throw shadows onto it, and
 * draws it with fixed-function OpenGL. groundBelow builds the GroundPlane the drawing works from:
 * shadowLight tests a light against its plane equation, and drawGround spans the square from its
 * center along two axes derived from its normal. beginShadows and endShadows bracket the drawing
 * of shadows and must be called as a pair, because the first pushes the attribute state that the
 * second pops.
 */
#include "graphics/groundPlane.h"

#include "graphics/glHeaders.h"
#include "graphics/lighting.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kGridCells = 24;  // per side; lit per vertex, so the light's falloff shows
constexpr float kGroundColour[4] = {0.78f, 0.79f, 0.8f, 1.0f};
constexpr float kGridColour[3] = {0.66f, 0.67f, 0.69f};
constexpr float kShadowColour[3] = {0.42f, 0.43f, 0.45f};

double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Two unit vectors spanning the plane of the unit normal n.
void planeAxes(const double n[3], double e1[3], double e2[3]) {
    // The helper must not be parallel to n, or the cross product below would have length zero. The
    // x axis serves unless n leans close to it, then y does: n = (0, 1, 0) takes x and gives e1 =
    // (0, 0, 1), e2 = (1, 0, 0).
    const double helper[3] = {std::fabs(n[0]) < 0.9 ? 1.0 : 0.0, std::fabs(n[0]) < 0.9 ? 0.0 : 1.0, 0.0};
    e1[0] = helper[1] * n[2] - helper[2] * n[1];
    e1[1] = helper[2] * n[0] - helper[0] * n[2];
    e1[2] = helper[0] * n[1] - helper[1] * n[0];
    const double length = std::sqrt(dot3(e1, e1));
    for (int i = 0; i < 3; ++i) e1[i] /= length;
    e2[0] = n[1] * e1[2] - n[2] * e1[1];
    e2[1] = n[2] * e1[0] - n[0] * e1[2];
    e2[2] = n[0] * e1[1] - n[1] * e1[0];
}

void groundVertex(const GroundPlane& g, const double e1[3], const double e2[3], double s, double t) {
    glVertex3d(g.center[0] + s * e1[0] + t * e2[0], g.center[1] + s * e1[1] + t * e2[1],
               g.center[2] + s * e1[2] + t * e2[2]);
}
}  // namespace

GroundPlane groundBelow(const double min[3], const double max[3], const double up[3]) {
    GroundPlane g;
    const double length = std::sqrt(dot3(up, up));
    double n[3] = {0, 1, 0};
    // A zero up vector has no direction to normalise, so n then keeps its +y default.
    if (length > 0)
        for (int i = 0; i < 3; ++i) n[i] = up[i] / length;
    double lowest = HUGE_VAL, highest = -HUGE_VAL, size = 0;
    // Each bit of corner picks min or max on one axis: corner 5 is (max x, min y, max z).
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {(corner & 1) ? max[0] : min[0], (corner & 2) ? max[1] : min[1], (corner & 4) ? max[2] : min[2]};
        lowest = std::min(lowest, dot3(n, p));
        highest = std::max(highest, dot3(n, p));
    }
    for (int i = 0; i < 3; ++i) size = std::max(size, max[i] - min[i]);
    // Far enough below the object that its underside never flickers against
    // the floor, close enough that it seems to stand on it.
    const double height = lowest - 0.01 * std::max(highest - lowest, size * 0.1);
    for (int i = 0; i < 3; ++i) g.plane[i] = n[i];
    // For the box (0,0,0) to (1,1,1) with up = +y, height is -0.01 and plane[3] is 0.01; the
    // center then lands at (0.5, -0.01, 0.5) and halfSize is 3.
    g.plane[3] = -height;
    const double middle[3] = {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
    const double above = dot3(n, middle) - height;
    for (int i = 0; i < 3; ++i) g.center[i] = middle[i] - above * n[i];
    // The lower bound keeps the square from collapsing when the box is a single point.
    g.halfSize = 3 * std::max(size, 1e-6);
    return g;
}

bool shadowLight(const Lighting& lighting, const GroundPlane& ground, double light[4]) {
    for (int i = 0; i < Lighting::kNumLights; ++i) {
        if (!lighting.lightEnabled[i]) continue;
        for (int c = 0; c < 4; ++c) light[c] = lighting.position[i][c];
        // A directional light has light[3] = 0, so the plane's offset drops out and only the
        // direction is tested.
        const double side = ground.plane[0] * light[0] + ground.plane[1] * light[1] + ground.plane[2] * light[2] +
                            ground.plane[3] * light[3];
        // The first enabled light decides alone; later ones are not tried when it lies below the
        // floor.
        return side > 0;
    }
    return false;
}

void drawGround(const GroundPlane& g) {
    double e1[3], e2[3];
    planeAxes(g.plane, e1, e2);
    // Covers the enables, current colour and normal, material, line width and polygon offset
    // changed below, so the pop at the end restores them.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_LINE_BIT | GL_POLYGON_BIT);
    const float black[4] = {0, 0, 0, 1};
    const float ambient[4] = {0.45f * kGroundColour[0], 0.45f * kGroundColour[1], 0.45f * kGroundColour[2], 1.0f};
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGroundColour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glNormal3dv(g.plane);
    // Pushed back, so the grid and the shadows on it are never hidden by it.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
    const double cell = 2 * g.halfSize / kGridCells;
    for (int i = 0; i < kGridCells; ++i) {
        glBegin(GL_QUAD_STRIP);
        for (int j = 0; j <= kGridCells; ++j) {
            // Each strip alternates between two neighbouring grid lines; the inclusive bound on j
            // closes its last cell.
            groundVertex(g, e1, e2, -g.halfSize + i * cell, -g.halfSize + j * cell);
            groundVertex(g, e1, e2, -g.halfSize + (i + 1) * cell, -g.halfSize + j * cell);
        }
        glEnd();
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
    glColor3fv(kGridColour);
    glLineWidth(1);
    glBegin(GL_LINES);
    for (int i = 0; i <= kGridCells; ++i) {
        const double s = -g.halfSize + i * cell;
        groundVertex(g, e1, e2, s, -g.halfSize);
        groundVertex(g, e1, e2, s, g.halfSize);
        groundVertex(g, e1, e2, -g.halfSize, s);
        groundVertex(g, e1, e2, g.halfSize, s);
    }
    glEnd();
    glPopAttrib();
}

void beginShadows() {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    // Opaque, so the overlapping front and back of a closed mesh darken
    // nothing twice; the floor is drawn pushed back, so they lie in front.
    glColor3fv(kShadowColour);
}

void endShadows() { glPopAttrib(); }
