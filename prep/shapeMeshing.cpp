/*
 * Turns the preparation options into a tetrahedral mesh and marks which of its vertices are held
 * fixed. The bar and the blob come straight from grid builders, while an OBJ surface is read,
 * remade at the element size when it is far finer than that, and then filled by tetrahedralize.
 * Only checkObjInput tests that the surface has faces and is closed, so it has to pass before
 * makeVolumeMesh runs. fixedVertices needs the finished mesh, because its default plane is placed
 * from the mesh's bounds.
 */
#include "prep/shapeMeshing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "mesh/halfEdgeMesh.h"
#include "mesh/objFileException.h"
#include "io/blockParallel.h"
#include "prep/levelSetSurface.h"
#include "prep/tetgenMesher.h"

namespace {
constexpr int kDefaultBarElements = 6;
constexpr int kDefaultBlobElements = 10;
constexpr int kDefaultObjElements = 8;
// An OBJ surface with this many times more triangles than faces of
// elements would cover it (h^2 each) is remade at the elements' size first:
// the volume mesher keeps every input triangle.
constexpr double kFinerThanElements = 20.0;

// Triangulating comes first, so surfaceArea can read just three corners of each face.
PolygonMesh readClosedObj(const std::string& path) {
    PolygonMesh mesh(path, false);
    mesh.triangulate();
    mesh.dropZeroAreaFaces();
    return mesh;
}

double surfaceArea(const PolygonMesh& mesh) {
    double area = 0.0;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            area += 0.5 * norm(cross(mesh.vertex(f[1].positionIndex) - mesh.vertex(f[0].positionIndex),
                                     mesh.vertex(f[2].positionIndex) - mesh.vertex(f[0].positionIndex)));
    return area;
}

// Needs at least one point, since both corners start from points[0].
void bounds(const std::vector<Vec3d>& points, Vec3d& lo, Vec3d& hi) {
    lo = hi = points[0];
    for (const Vec3d& p : points)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
}
}  // namespace

std::string checkObjInput(const std::string& path) {
    try {
        PolygonMesh mesh = readClosedObj(path);
        if (mesh.numFaces() == 0) return path + " has no faces";
        HalfEdgeMesh halfEdges(mesh);
        if (halfEdges.hasBoundary()) return path + " is not closed (its surface has a boundary)";
    } catch (const ObjFileException& e) {
        return "cannot read " + path;
    }
    return {};
}

std::string makeVolumeMesh(const PrepOptions& o, const std::string& workFolder, TetMesh& mesh) {
    switch (o.shape) {
        case Shape::Bar: {
            int across = o.elements > 0 ? o.elements : kDefaultBarElements;
            // The thinner cross-section side gets exactly this many cells, the other sides the
            // nearest whole number at that size. With width 1, height 2, length 5 and 6 across, h
            // is 1/6 and the grid 30 x 12 x 6.
            double h = std::min(o.width, o.height) / across;
            // At least one cell, because unitGridTets divides by the counts.
            auto cells = [&](double extent) { return std::max(1, static_cast<int>(std::lround(extent / h))); };
            mesh = boxTetMesh({o.length, o.height, o.width}, cells(o.length), cells(o.height), cells(o.width));
            return {};
        }
        case Shape::Blob:
            mesh = blobTetMesh({o.radius, 0.8 * o.radius, o.radius}, o.elements > 0 ? o.elements : kDefaultBlobElements);
            return {};
        case Shape::Obj: {
            PolygonMesh surface = readClosedObj(o.objPath);
            Vec3d extent = surface.boxMax() - surface.boxMin();
            double h = std::min({extent.x, extent.y, extent.z}) / (o.elements > 0 ? o.elements : kDefaultObjElements);
            std::optional<PolygonMesh> coarser;
            // A unit cube at the default 8 has h = 1/8 and area 6, so it is remade above 20 * 6 *
            // 64 = 7680 triangles.
            if (surface.numFaces() > kFinerThanElements * surfaceArea(surface) / (h * h))
                if (std::string e = resampleSurface(surface, h, threadsOrCores(o.threads), coarser); !e.empty())
                    return e;
            // A regular tetrahedron of edge h.
            return tetrahedralize(coarser ? *coarser : surface, workFolder, h * h * h / (6 * std::sqrt(2.0)),
                                 coarser.has_value(), mesh);
        }
    }
    return "unknown shape";
}

std::vector<bool> fixedVertices(const PrepOptions& o, const TetMesh& mesh, int& count) {
    Vec3d lo, hi;
    bounds(mesh.vertices, lo, hi);
    int axis = o.fixAxis >= 0 ? o.fixAxis : (o.shape == Shape::Bar ? 0 : 1);
    // Without a given plane, an object reaching from -1 to 1 is held up to -0.8, but a bar only at
    // its lowest coordinate.
    double below = o.fixBelowGiven ? o.fixBelow : lo[axis] + (o.shape == Shape::Bar ? 0.0 : 0.1 * (hi[axis] - lo[axis]));
    // Vertices on the plane count as below it, whatever the rounding.
    below += 1e-9 * (hi[axis] - lo[axis]);
    std::vector<bool> fixed(mesh.numVertices());
    count = 0;
    for (int v = 0; v < mesh.numVertices(); ++v) count += fixed[v] = mesh.vertices[v][axis] <= below;
    return fixed;
}
