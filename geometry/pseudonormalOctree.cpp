// The signed kind of the triangle octree: faces of zero area are dropped and
// every triangle receives the pseudonormals of its seven features.

#include "geometry/triangleOctree.h"

#include <cstdlib>
#include <iostream>

namespace {
// Applied after the cube box is computed, so the root reaches a little beyond the mesh on every
// side.
constexpr double kRootBoxScale = 1.05;

void printPoint(const Vec3d& p) { std::cout << "  [" << p.x << " " << p.y << " " << p.z << "]" << std::endl; }

// i and j are the vertex indices of the edge's two ends. A nonzero code from the mesh ends the
// process, so a returned normal can be stored unchecked.
Vec3d edgePseudonormalOrExit(const PolygonMesh& mesh, int i, int j) {
    Vec3d n;
    if (mesh.edgePseudonormal(i, j, n) != 0) {
        std::cout << "Error: encountered an edge without a pseudonormal. Degenerate face? Vertices: " << i << " " << j
                  << std::endl;
        std::exit(1);
    }
    return n;
}

// Stops the build at the first bad normal. A NaN would otherwise go unnoticed later, because the
// comparison in isBehind() is false for it and every point would count as in front of that
// feature.
void exitOnNaN(const PolygonMesh& mesh, const std::array<Vec3d, 7>& normals, int g, int t, const int (&v)[3]) {
    for (int feature = 0; feature < 7; ++feature) {
        const Vec3d& n = normals[feature];
        if (!hasNaN(n)) continue;
        std::cout << "Error: nan encountered: " << n.x << " " << n.y << " " << n.z << std::endl;
        std::cout << "Group: " << g << " Triangle: " << t << " " << std::endl;
        std::cout << "  vtx0: " << v[0] << " vtx1: " << v[1] << " vtx2: " << v[2] << std::endl;
        for (int k = 0; k < 3; ++k) printPoint(mesh.vertex(v[k]));
        std::cout << "Feature: " << feature << std::endl;
        std::exit(1);
    }
}
}  // namespace

// Changes the caller's mesh: zero-area faces are removed and pseudonormals are computed in it. The
// removal comes first because such a face has no direction to normalize, and because the face
// count reserved below should be the reduced one.
template <>
TriangleOctree<PseudonormalTriangle>::TriangleList TriangleOctree<PseudonormalTriangle>::collectTriangles(
    PolygonMesh& mesh, std::pmr::memory_resource* memory) const {
    int removed = mesh.dropZeroAreaFaces();
    std::cout << "Encountered and removed " << removed << " faces with zero surface area." << std::endl;
    mesh.computeVertexPseudonormals();
    mesh.computeEdgePseudonormals();
    TriangleList triangles(memory);
    // Sized once: a growing vector of these large records would be copied,
    // and its memory touched afresh, at every doubling.
    triangles.reserve(mesh.numFaces());
    for (int g = 0; g < mesh.numGroups(); ++g) {
        const std::vector<Face>& faces = mesh.group(g).faces;
        for (int t = 0; t < static_cast<int>(faces.size()); ++t) {
            // Only the first three corners of a face are read, so the mesh must already be
            // triangulated.
            const int v[3] = {faces[t][0].positionIndex, faces[t][1].positionIndex, faces[t][2].positionIndex};
            const Vec3d& p0 = mesh.vertex(v[0]);
            const Vec3d& p1 = mesh.vertex(v[1]);
            const Vec3d& p2 = mesh.vertex(v[2]);
            // The order is the feature numbering that featurePoint() uses: vertices 0 to 2, edges
            // 0-1, 1-2 and 2-0 as 3 to 5, then the face as 6. The face normal's direction follows
            // the winding of the corners.
            std::array<Vec3d, 7> normals = {
                mesh.vertexPseudonormal(v[0]),          mesh.vertexPseudonormal(v[1]),
                mesh.vertexPseudonormal(v[2]),          edgePseudonormalOrExit(mesh, v[0], v[1]),
                edgePseudonormalOrExit(mesh, v[1], v[2]), edgePseudonormalOrExit(mesh, v[2], v[0]),
                normalized(cross(p1 - p0, p2 - p0)),
            };
            exitOnNaN(mesh, normals, g, t, v);
            triangles.emplace_back(p0, p1, p2, normals);
        }
    }
    return triangles;
}

// Takes the box from the mesh alone and ignores the triangle list. The extents printed are those
// of the cube before it is enlarged by kRootBoxScale.
template <>
BoundingBox TriangleOctree<PseudonormalTriangle>::rootBox(const PolygonMesh& mesh, const TriangleList&) const {
    Vec3d lo, hi;
    mesh.computeCubeBox(1.0, lo, hi);
    std::cout << "The model tight-fitting cube-shaped bounding box is: " << std::endl;
    std::cout << "xmin: " << lo.x << " xmax: " << hi.x << std::endl;
    std::cout << "ymin: " << lo.y << " ymax: " << hi.y << std::endl;
    std::cout << "zmin: " << lo.z << " zmax: " << hi.z << std::endl;
    BoundingBox box(lo, hi);
    box.ScaleAboutCenter(kRootBoxScale);
    std::cout << "Starting the octree creation algorithm..." << std::endl;
    return box;
}
