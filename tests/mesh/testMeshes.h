#pragma once
// Small meshes shared by the mesh and geometry tests: an axis-aligned unit
// cube and a tetrahedron, consistently wound with outward normals.

#include "mesh/polygonMesh.h"

#include <cstdio>
#include <string>
#include <vector>

// Corner (x, y, z) of the unit cube [0, 1]^3 has index x + 2y + 4z.
inline std::vector<Vec3d> unitCubeVertices() {
    std::vector<Vec3d> v;
    for (int i = 0; i < 8; ++i) v.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
    return v;
}

// The six sides, counter-clockwise seen from outside: -z, +z, -y, +y, -x, +x.
inline std::vector<std::vector<int>> unitCubeQuads() {
    return {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
}

// Each side split along its diagonal from its first corner: 12 triangles.
inline std::vector<std::vector<int>> unitCubeTriangles() {
    std::vector<std::vector<int>> t;
    for (const auto& q : unitCubeQuads()) {
        t.push_back({q[0], q[1], q[2]});
        t.push_back({q[0], q[2], q[3]});
    }
    return t;
}

inline PolygonMesh unitCubeMesh() { return PolygonMesh(unitCubeVertices(), unitCubeTriangles()); }

// The cube as an OBJ file of 8 vertices and 6 quads in one group.
inline std::string unitCubeObj() {
    std::string text = "g cube\n";
    for (const Vec3d& p : unitCubeVertices())
        text += "v " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + "\n";
    for (const auto& q : unitCubeQuads()) {
        text += "f";
        for (int index : q) text += " " + std::to_string(index + 1);
        text += "\n";
    }
    return text;
}

// A mesh as OBJ text: its vertices at full precision, then its faces.
inline std::string objText(const PolygonMesh& mesh) {
    std::string text;
    char line[128];
    for (int v = 0; v < mesh.numVertices(); ++v) {
        std::snprintf(line, sizeof line, "v %.17g %.17g %.17g\n", mesh.vertex(v).x, mesh.vertex(v).y, mesh.vertex(v).z);
        text += line;
    }
    for (int g = 0; g < mesh.numGroups(); ++g) {
        for (const Face& face : mesh.group(g).faces) {
            text += "f";
            for (const FaceVertex& fv : face) text += " " + std::to_string(fv.positionIndex + 1);
            text += "\n";
        }
    }
    return text;
}

inline std::vector<Vec3d> tetrahedronVertices() { return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
inline std::vector<std::vector<int>> tetrahedronTriangles() { return {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}; }
