// A surface remade from a sampled signed distance, and the OBJ input much
// finer than its elements that is remade so before meshing.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/halfEdgeMesh.h"
#include "prep/levelSetSurface.h"
#include "prep/objWriter.h"
#include "prep/rigidTool.h"
#include "prep/shapeMeshing.h"
#include "prep/tetSurface.h"
#include "support/tempDir.h"

namespace {

double enclosedVolume(const PolygonMesh& mesh) {
    double volume = 0.0;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            volume += dot(mesh.vertex(f[0].positionIndex),
                          cross(mesh.vertex(f[1].positionIndex), mesh.vertex(f[2].positionIndex))) / 6.0;
    return volume;
}

// The distance to a sphere, off the grid's axes so that no sample lies
// exactly on it: a closed surface, facing out, on the sphere within the
// edge margin, enclosing the ball's volume.
TEST(LevelSetSurface, ASampledSphereGivesAClosedOutwardSurfaceOnIt) {
    const int n = 12;
    const double spacing = 0.1, radius = 0.43;
    const Vec3d boxMin{-0.6, -0.6, -0.6}, centre{0.013, -0.021, 0.007};
    std::vector<float> values;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const Vec3d p = boxMin + spacing * Vec3d{double(i), double(j), double(k)};
                values.push_back(static_cast<float>(norm(p - centre) - radius));
            }
    PolygonMesh surface = levelSetSurface(values, n, boxMin, spacing);
    ASSERT_GT(surface.numFaces(), 100);
    int flips = 0;
    HalfEdgeMesh halfEdges(surface, true, &flips);
    EXPECT_FALSE(halfEdges.hasBoundary());
    EXPECT_EQ(flips, 0) << "the faces are not consistently oriented";
    const double ball = 4.0 / 3.0 * M_PI * radius * radius * radius;
    EXPECT_NEAR(enclosedVolume(surface), ball, 0.1 * ball) << "a negative volume faces inward";
    for (int v = 0; v < surface.numVertices(); ++v)
        EXPECT_LT(std::fabs(norm(surface.vertex(v) - centre) - radius), 0.1 * spacing + 0.02) << "vertex " << v;
}

// A ring of about 50k triangles meshed with three elements across its tube:
// its volume mesh has a surface of the elements' size, not the input's.
TEST(LevelSetSurface, AnObjFarFinerThanItsElementsIsMeshedAtTheElementsSize) {
    TempDir dir;
    const PolygonMesh ring = makeRingMesh(0.05, 0.02, 256, 96);
    const TriangleLists lists = triangleLists(ring);
    PrepOptions o;
    o.shape = Shape::Obj;
    o.objPath = dir.file("ring.obj");
    ASSERT_EQ(writeObj(o.objPath.c_str(), lists.vertices, lists.triangles), "");
    o.elements = 3;
    o.threads = 1;
    TetMesh mesh;
    ASSERT_EQ(makeVolumeMesh(o, dir.path().string(), mesh), "");
    const TetSurface surface = extractSurface(mesh);
    EXPECT_LT(surface.numTriangles(), static_cast<int>(lists.triangles.size()) / 10);
    const double torus = 2 * M_PI * M_PI * 0.05 * 0.02 * 0.02;
    EXPECT_NEAR(mesh.totalVolume(), torus, 0.15 * torus);
}

}  // namespace
