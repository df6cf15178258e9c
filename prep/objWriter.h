#pragma once
// Writes the OBJ files of a scene: the drawn meshes with smooth vertex
// normals and a material (a colour) in an MTL file beside them, and the
// point shell as vertices only (its faces would mean nothing to the contact
// code).

#include <array>
#include <string>
#include <vector>

#include "mesh/vec3d.h"

class PolygonMesh;

struct ObjMaterial {
    std::string name;
    Vec3d ambient, diffuse, specular;
    double shininess = 40.0;  // the MTL file's Ns, 0 to 1000
};

// A triangulated mesh's vertices and triangles, as the writers take them.
struct TriangleLists {
    std::vector<Vec3d> vertices;
    std::vector<std::array<int, 3>> triangles;
};
TriangleLists triangleLists(const PolygonMesh& mesh);

// An empty string or the reason it failed.
std::string writeObj(const char* path, const std::vector<Vec3d>& vertices,
                     const std::vector<std::array<int, 3>>& triangles);

// The unit normal at each vertex: the sum of its triangles' normals weighted
// by their areas (a vertex of no triangle gets +y).
std::vector<Vec3d> vertexNormals(const std::vector<Vec3d>& vertices, const std::vector<std::array<int, 3>>& triangles);

// path ends in ".obj"; the material goes to the same name ending in ".mtl".
std::string writeShadedObj(const std::string& path, const std::vector<Vec3d>& vertices,
                           const std::vector<std::array<int, 3>>& triangles, const ObjMaterial& material);
