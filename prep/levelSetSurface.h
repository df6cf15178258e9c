#pragma once
// A closed surface remade at a chosen spacing: the boundary of the region
// where a grid-sampled signed distance is negative. Used for an input
// surface much finer than the elements wanted (a scanned or subdivided mesh
// of a million triangles for a volume mesh of a few hundred thousand
// tetrahedra): the volume mesher keeps every input triangle, so it gets a
// surface of about the elements' size instead.

#include <optional>
#include <string>
#include <vector>

#include "mesh/polygonMesh.h"

// Marching tetrahedra over the grid's cubes, cut into six tetrahedra as
// unitGridTets cuts them, so neighbouring cubes cut their shared faces alike
// and the surface is closed. values: (n+1)^3 samples, vertex (i, j, k) at
// i + (n+1)(j + (n+1)k), at boxMin + spacing (i, j, k); zero counts as
// outside. Each surface vertex lies on a grid edge, kept at least a tenth of
// the edge from its ends so that no triangle degenerates; triangles face
// outward (toward positive values).
PolygonMesh levelSetSurface(const std::vector<float>& values, int n, const Vec3d& boxMin, double spacing);

// The surface resampled through its signed distance on a grid of about the
// given spacing, computed on `threads` threads. An empty string or the
// reason of a failure.
std::string resampleSurface(const PolygonMesh& surface, double spacing, int threads, std::optional<PolygonMesh>& out);
