/*
 * Writes triangle meshes as OBJ text, either bare or with normals and a material file, and
 * flattens a PolygonMesh into the lists the writers take. Both writers share the vertex output and
 * finish through closeWritten, which turns any failed print into the returned message. Indices are
 * zero-based in memory and become one-based as the faces are printed.
 */
#include "prep/objWriter.h"

#include <cmath>
#include <cstdio>

#include "io/fileHandle.h"
#include "mesh/polygonMesh.h"

namespace {
// Seventeen significant digits bring a double back exactly when it is read again. After a failed
// print the rest is skipped.
bool writeVertices(std::FILE* f, const std::vector<Vec3d>& vertices) {
    bool ok = true;
    for (const Vec3d& v : vertices) ok = ok && std::fprintf(f, "v %.17g %.17g %.17g\n", v.x, v.y, v.z) > 0;
    return ok;
}

// Flushes so that errors held back by buffering show up in the result; the stream itself stays
// with the handle.
std::string closeWritten(FileHandle& f, bool ok, const std::string& path) {
    if (!ok || std::fflush(f.get()) != 0) return "cannot write " + path;
    return {};
}

// Turns "out/ball.mtl" into "ball.mtl". The mtllib line needs the bare name, because the two files
// lie in the same directory.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string writeMaterialFile(const std::string& path, const ObjMaterial& m) {
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    const bool ok = std::fprintf(f.get(), "newmtl %s\nKa %.4g %.4g %.4g\nKd %.4g %.4g %.4g\nKs %.4g %.4g %.4g\nNs %.4g\n",
                                 m.name.c_str(), m.ambient.x, m.ambient.y, m.ambient.z, m.diffuse.x, m.diffuse.y,
                                 m.diffuse.z, m.specular.x, m.specular.y, m.specular.z, m.shininess) > 0;
    return closeWritten(f, ok, path);
}
}  // namespace

std::string writeObj(const char* path, const std::vector<Vec3d>& vertices,
                     const std::vector<std::array<int, 3>>& triangles) {
    FileHandle f(std::fopen(path, "w"));
    if (!f) return std::string("cannot open ") + path + " for writing";
    bool ok = writeVertices(f.get(), vertices);
    for (const auto& t : triangles) ok = ok && std::fprintf(f.get(), "f %d %d %d\n", t[0] + 1, t[1] + 1, t[2] + 1) > 0;
    return closeWritten(f, ok, path);
}

std::vector<Vec3d> vertexNormals(const std::vector<Vec3d>& vertices, const std::vector<std::array<int, 3>>& triangles) {
    std::vector<Vec3d> normals(vertices.size(), Vec3d{0, 0, 0});
    // For legs 1 and 2 at a right angle the cross product has length 2 for an area of 1. Leaving
    // it unnormalised makes large triangles count for more.
    for (const auto& t : triangles) {
        // The cross product's length is twice the area: the weight.
        const Vec3d n = cross(vertices[t[1]] - vertices[t[0]], vertices[t[2]] - vertices[t[0]]);
        for (int c : t) normals[c] += n;
    }
    for (Vec3d& n : normals) {
        // The length is also zero when the normals around a vertex cancel or its triangles have no
        // area; the fallback then avoids a division by zero.
        const double length = norm(n);
        n = length > 0 ? n * (1.0 / length) : Vec3d{0, 1, 0};
    }
    return normals;
}

std::string writeShadedObj(const std::string& path, const std::vector<Vec3d>& vertices,
                           const std::vector<std::array<int, 3>>& triangles, const ObjMaterial& material) {
    // Cuts the four characters of the extension, so "out/ball.obj" gives "out/ball.mtl".
    const std::string library = path.substr(0, path.size() - 4) + ".mtl";
    // The material goes first, so if it fails no OBJ file is begun that refers to it.
    if (std::string e = writeMaterialFile(library, material); !e.empty()) return e;
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    bool ok = std::fprintf(f.get(), "mtllib %s\n", baseName(library).c_str()) > 0 && writeVertices(f.get(), vertices);
    for (const Vec3d& n : vertexNormals(vertices, triangles))
        ok = ok && std::fprintf(f.get(), "vn %.9g %.9g %.9g\n", n.x, n.y, n.z) > 0;
    ok = ok && std::fprintf(f.get(), "usemtl %s\n", material.name.c_str()) > 0;
    for (const auto& t : triangles) {
        // Normals are written one per vertex in vertex order, so one index serves for both. The
        // gap between the slashes is the absent texture coordinate.
        const int a = t[0] + 1, b = t[1] + 1, c = t[2] + 1;
        ok = ok && std::fprintf(f.get(), "f %d//%d %d//%d %d//%d\n", a, a, b, b, c, c) > 0;
    }
    return closeWritten(f, ok, path);
}

// Takes the first three corners of a face, so the mesh must be triangulated already. Groups are
// merged, and vertices keep their order so that the position indices stay valid.
TriangleLists triangleLists(const PolygonMesh& mesh) {
    TriangleLists lists;
    for (int v = 0; v < mesh.numVertices(); ++v) lists.vertices.push_back(mesh.vertex(v));
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            lists.triangles.push_back({f[0].positionIndex, f[1].positionIndex, f[2].positionIndex});
    return lists;
}
