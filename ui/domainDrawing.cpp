/*
 * Draws the proxies of the field's domains as points with three frame lines each, in
 * immediate-mode OpenGL. drawDomains tells the field whether a copy is wanted, fetches positions
 * and gradients into the scene's vectors, and passes each domain's share to drawDomain, which
 * places it with the snapshot's object pose. The field is touched only for the copy and for the
 * domains' sizes.
 */
#include "ui/domainDrawing.h"

#include "graphics/glHeaders.h"

#include <algorithm>

#include "servo/hapticState.h"
#include "ui/uiScene.h"

namespace {

// The frame lines' length for an undeformed proxy, as a fraction of the
// domain's box: long enough to see, short enough not to hide the object.
constexpr float kFrameLineFraction = 0.05f;

const float kDomainColours[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}};

// R p + t, and the columns of R F (row-major F and R).
void toScene(const float R[9], const float t[3], const float p[3], float out[3]) {
    for (int a = 0; a < 3; ++a) out[a] = R[3 * a] * p[0] + R[3 * a + 1] * p[1] + R[3 * a + 2] * p[2] + t[a];
}

// Leaves the translation out because a gradient column is a direction, not a point. For c = 1 it
// reads F[1], F[4] and F[7].
void column(const float R[9], const float F[9], int c, float out[3]) {
    for (int a = 0; a < 3; ++a) out[a] = R[3 * a] * F[c] + R[3 * a + 1] * F[3 + c] + R[3 * a + 2] * F[6 + c];
}

// Takes the longest side, so a 2 x 1 x 1 box gives undeformed frame lines of 0.05 * 2 = 0.1.
float boxExtent(const DomainServo& d) {
    float extent = 0.0f;
    for (int a = 0; a < 3; ++a) extent = std::max(extent, d.field->boxMax()[a] - d.field->boxMin()[a]);
    return extent;
}

void drawDomain(const DomainServo& domain, int d, const std::vector<float>& positions,
                const std::vector<float>& gradients, const float R[9], const float t[3]) {
    const int P = domain.numProxies;
    glPointSize(8);
    glColor3f(0, 1, 0);
    glBegin(GL_POINTS);
    for (int j = 0; j < P; ++j) {
        float x[3];
        toScene(R, t, &positions[3 * j], x);
        glVertex3fv(x);
    }
    glEnd();
    glLineWidth(2.5f);
    // The test keeps the index inside the five-colour table; domains from index 5 on are black.
    if (d < 5) glColor3fv(kDomainColours[d]);
    else glColor3f(0, 0, 0);
    const float length = kFrameLineFraction * boxExtent(domain);
    glBegin(GL_LINES);
    for (int j = 0; j < P; ++j) {
        float x[3];
        toScene(R, t, &positions[3 * j], x);
        for (int c = 0; c < 3; ++c) {
            float e[3];
            column(R, &gradients[9 * j], c, e);
            glVertex3fv(x);
            // The column is not normalised, so the line shows the stretch: a column of norm 2
            // draws twice the undeformed length.
            glVertex3f(x[0] + length * e[0], x[1] + length * e[1], x[2] + length * e[2]);
        }
    }
    glEnd();
}

}  // namespace

void drawDomains(UiScene& ui) {
    if (!ui.state || !ui.state->deformableField) return;
    DeformableDistanceField& field = *ui.state->deformableField;
    const bool shown = ui.toggles.domains && ui.state->switches.deformableDistanceFieldEnabled.load() != 0;
    // Comes before the early return, so that hiding the domains also withdraws the request.
    field.requestDisplayCopy(shown);
    if (!shown) return;
    field.copyForDisplay(ui.state->servoMutex, ui.domainPositions, ui.domainGradients);
    const SimulationSnapshot& s = *ui.snapshot;
    glDisable(GL_LIGHTING);
    for (int d = 0; d < field.numDomains(); ++d)
        drawDomain(field.domain(d), d, ui.domainPositions[d], ui.domainGradients[d], s.objectRotation,
                   s.objectPosition);
    glEnable(GL_LIGHTING);
}
