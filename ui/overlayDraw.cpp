/*
 * Converts pixel-positioned lines into bitmap text under identity matrices, then puts the caller's
 * projection and modelview matrices back.
 */
#include "ui/overlayDraw.h"

#include <GL/freeglut.h>

void drawOverlay(const std::vector<OverlayLine>& lines, int width, int height) {
    // Identity matrices put raster positions in normalised device
    // coordinates.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    for (const OverlayLine& line : lines) {
        // OpenGL latches the current colour when the raster position is set, so the colour must
        // come first.
        glColor3fv(line.color);
        // At width 800, x = 400 gives 0, the centre.
        glRasterPos3f(2.0f * line.x / width - 1.0f, 2.0f * line.y / height - 1.0f, -1.0f);
        void* font = line.font == OverlayFont::Large ? GLUT_BITMAP_TIMES_ROMAN_24 : GLUT_BITMAP_9_BY_15;
        for (char c : line.text) glutBitmapCharacter(font, c);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
