#pragma once
// The boundary surface of a tetrahedral mesh: the faces that belong to one
// tetrahedron only, oriented outward, over their own compact vertex list.

#include <array>
#include <vector>

#include "mesh/vec3d.h"
#include "prep/tetMesh.h"

struct TetSurface {
    // Volume vertex of each surface vertex.
    std::vector<int> volumeVertex;
    // Triangles in surface vertex indices, counter-clockwise seen from outside.
    std::vector<std::array<int, 3>> triangles;
    std::vector<Vec3d> positions;

    int numVertices() const { return static_cast<int>(volumeVertex.size()); }
    int numTriangles() const { return static_cast<int>(triangles.size()); }
    double area(int t) const;
    double totalArea() const;
    // Unit normal of triangle t, pointing out of the object.
    Vec3d normal(int t) const;
};

TetSurface extractSurface(const TetMesh& mesh);
