#pragma once
// The floor the deformable object stands on: a square perpendicular to the
// camera's up direction, just below the object's lowest point, and what is
// needed to cast shadows onto it.

class Lighting;

struct GroundPlane {
    double plane[4] = {0, 1, 0, 0};  // a x + b y + c z + d = 0, (a, b, c) the unit up direction
    double center[3] = {0, 0, 0};    // on the plane, below the object's center
    double halfSize = 1.0;
};

// The ground below the box (min, max) for the up direction `up` (any length):
// a small gap below the box's lowest corner along up, six box sizes wide.
GroundPlane groundBelow(const double min[3], const double max[3], const double up[3]);

// The first enabled light, if it shines on the ground from above: true, and
// its homogeneous position in `light`.
bool shadowLight(const Lighting& lighting, const GroundPlane& ground, double light[4]);

// Draws the lit square with a faint grid (a GL context must be current;
// lighting is left as it was).
void drawGround(const GroundPlane& ground);

// Colour state for shadows drawn next: lighting off, an opaque dark grey.
void beginShadows();
void endShadows();
