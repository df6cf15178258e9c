#pragma once
// The rigid tool the device holds: a capsule along y, centred at the origin,
// closed and wound outward, for its OBJ file and its signed distance field.

#include "mesh/polygonMesh.h"

// radius of the caps, length of the straight part between them.
PolygonMesh makeCapsuleMesh(double radius, double length, int stacks = 17);
