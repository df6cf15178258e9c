#pragma once
// A closed, consistently wound (outward) latitude-longitude sphere, centered
// at the origin, optionally with radial bumps: test and benchmark meshes of
// any size made without a file.

#include "mesh/polygonMesh.h"

// stacks >= 2 latitude bands and 2 * stacks longitude slices, so
// 4 * stacks * (stacks - 1) triangles. The vertex in unit direction u lies at
// radius * (1 + bumpAmplitude * sin(3 u.x) sin(3 u.y) sin(3 u.z)); with
// |bumpAmplitude| < 1 the surface stays star-shaped about the origin.
PolygonMesh makeSphereMesh(int stacks, double radius, double bumpAmplitude);
