#pragma once
// A volumetric mesh of linear tetrahedra: the deformable object's finite
// elements. Every tetrahedron has positive volume (corners 1, 2, 3 seen
// counter-clockwise from corner 0's opposite side), which the element code
// relies on for its shape-function gradients.

#include <array>
#include <string>
#include <vector>

#include "mesh/vec3d.h"

struct TetMesh {
    std::vector<Vec3d> vertices;
    std::vector<std::array<int, 4>> tets;

    int numVertices() const { return static_cast<int>(vertices.size()); }
    int numTets() const { return static_cast<int>(tets.size()); }
    double volume(int t) const;
    double totalVolume() const;
};

// Swaps two corners of every tetrahedron of negative volume. Returns an empty
// string, or the reason when a tetrahedron is degenerate or an index is out
// of range.
std::string orientTets(TetMesh& mesh);

// Drops the vertices no tetrahedron uses (they would have neither mass nor
// stiffness), renumbering the corners.
void removeUnusedVertices(TetMesh& mesh);

// The unit cube [0, 1]^3 cut into nx x ny x nz cubes of six tetrahedra
// each; neighbouring cubes cut their shared faces alike. Vertex (i, j, k) is
// number i + (nx + 1) (j + (ny + 1) k). Corners are not oriented.
TetMesh unitGridTets(int nx, int ny, int nz);

// A box [0, size.x] x [-size.y/2, size.y/2] x [-size.z/2, size.z/2] of
// nx x ny x nz cubes, six tetrahedra each (split along the main diagonal so
// that neighbouring cubes share their face diagonals).
TetMesh boxTetMesh(const Vec3d& size, int nx, int ny, int nz);

// A rounded blob: a cube grid of n cells per side pushed onto a ball, then
// stretched to the three radii and given gentle bulges; centred at the origin.
TetMesh blobTetMesh(const Vec3d& radii, int n);
