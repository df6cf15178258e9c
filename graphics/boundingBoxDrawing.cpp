#include "graphics/boundingBoxDrawing.h"

#include "graphics/glHeaders.h"

void drawBoundingBox(const BoundingBox& box) {
    const Vec3d& lo = box.bmin();
    const Vec3d& hi = box.bmax();
    // Corner i takes x from bit 0, y from bit 1, z from bit 2 (0: min, 1: max).
    const auto corner = [&](int i) {
        glVertex3f(static_cast<float>((i & 1) ? hi.x : lo.x), static_cast<float>((i & 2) ? hi.y : lo.y),
                   static_cast<float>((i & 4) ? hi.z : lo.z));
    };
    glBegin(GL_LINES);
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) {  // each edge once, from its lower corner
                corner(i);
                corner(i | bit);
            }
    glEnd();
}
