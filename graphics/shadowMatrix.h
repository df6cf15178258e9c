#pragma once
// The matrix that flattens geometry onto a plane as seen from a light.

// plane (a, b, c, d) with a x + b y + c z + d = 0; light (x, y, z, w), w = 0
// for a directional light. m is column-major: m[row i, column j] =
// (plane . light) delta_ij - light_i plane_j.
void shadowMatrix(const double plane[4], const double light[4], double m[16]);

// Pushes the modelview matrix and multiplies it by the shadow matrix; the
// caller draws, then pops.
void pushShadowMatrix(const double plane[4], const double light[4]);
