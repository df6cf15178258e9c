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

// A closed, outward-wound tetrahedron whose every face is fanned from a point
// that lies `offset` (relative to the height) off one of its edges, so each
// face gives a sliver. Below about 1e-11 the slivers' normals are lost in
// rounding and their local frames are inaccurate.
inline PolygonMesh sliverTetrahedron(double offset) {
    std::vector<Vec3d> v = {{0.13, 0.07, 0.02}, {1.11, 0.19, -0.05}, {0.21, 0.93, 0.11}, {0.05, 0.17, 1.07}};
    std::vector<std::vector<int>> faces;
    for (const std::vector<int>& t : tetrahedronTriangles()) {
        Vec3d a = v[t[0]], b = v[t[1]], c = v[t[2]];
        Vec3d onEdge = 0.37 * a + 0.63 * b;
        int q = static_cast<int>(v.size());
        v.push_back(onEdge + offset * (c - onEdge));
        faces.push_back({t[0], q, t[2]});
        faces.push_back({q, t[1], t[2]});
        faces.push_back({t[0], t[1], q});
    }
    return PolygonMesh(v, faces);
}
