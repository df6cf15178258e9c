/*
 * Pins down how PolygonMesh edits and measures itself: fan triangulation, removal of zero-area
 * faces, the cube-shaped bounding box and copying. The tests build small meshes from index lists,
 * change them, and read group 0 back through allFaces as plain position indices, so both face
 * order and corner order are compared.
 */
#include "mesh/polygonMesh.h"

#include "mesh/testMeshes.h"
#include "support/captureStdout.h"

#include <gtest/gtest.h>

namespace {
std::vector<int> positions(const Face& face) {
    std::vector<int> p;
    for (const FaceVertex& fv : face) p.push_back(fv.positionIndex);
    return p;
}

std::vector<std::vector<int>> allFaces(const PolygonMesh& mesh, int group) {
    std::vector<std::vector<int>> faces;
    for (const Face& f : mesh.group(group).faces) faces.push_back(positions(f));
    return faces;
}

std::vector<Vec3d> pentagonVertices() { return {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}, {0, 0, 1}}; }
}  // namespace

TEST(PolygonMesh, TriangulateReplacesInPlaceAndAppendsTheFan) {
    PolygonMesh mesh(pentagonVertices(), {{0, 1, 2, 3, 4}, {0, 1, 5}, {1, 2, 5, 0}});
    EXPECT_FALSE(mesh.isTriangular());
    std::string out = captureStdout([&] { mesh.triangulate(); });
    EXPECT_EQ(out, "");
    EXPECT_TRUE(mesh.isTriangular());
    // The first triangle of a fan takes its polygon's slot, and the rest go after the last
    // original face, in face order. The pentagon leaves 0 1 2 in slot 0 and appends 0 2 3 and 0 3
    // 4.
    std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 1, 5}, {1, 2, 5}, {0, 2, 3}, {0, 3, 4}, {1, 5, 0}};
    EXPECT_EQ(allFaces(mesh, 0), expected);
}

TEST(PolygonMesh, TriangulateWarnsAboutFacesOfFewerThanThreeVertices) {
    PolygonMesh mesh(pentagonVertices(), {{0, 1}, {0, 1, 2}});
    EXPECT_EQ(captureStdout([&] { mesh.triangulate(); }), "Warning: encountered a face with fewer than 3 vertices.\n");
    EXPECT_EQ(allFaces(mesh, 0), (std::vector<std::vector<int>>{{0, 1}, {0, 1, 2}}));
}

TEST(PolygonMesh, DropZeroAreaFacesRemovesDegenerateFaces) {
    // Collinear corners, a repeated index, a face of two corners, and two good faces.
    std::vector<Vec3d> v = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    PolygonMesh mesh(v, {{0, 1, 3}, {0, 1, 2}, {0, 3, 0}, {1, 3}, {1, 3, 0}});
    EXPECT_EQ(mesh.dropZeroAreaFaces(), 3);
    EXPECT_EQ(allFaces(mesh, 0), (std::vector<std::vector<int>>{{0, 1, 3}, {1, 3, 0}}));
}

TEST(PolygonMesh, CubeBoxUsesTheLargestHalfSize) {
    PolygonMesh mesh({{0, 0, 0}, {4, 2, 1}}, {});
    Vec3d lo, hi;
    mesh.computeCubeBox(1.5, lo, hi);
    // The centre is (2, 1, 0.5) and the largest half size 2, scaled by 1.5 to 3 on every axis.
    EXPECT_EQ(lo, (Vec3d{-1, -2, -2.5}));
    EXPECT_EQ(hi, (Vec3d{5, 4, 3.5}));
}

TEST(PolygonMesh, CopiesAreIndependent) {
    PolygonMesh mesh = unitCubeMesh();
    mesh.computeVertexPseudonormals();
    PolygonMesh copy(mesh);
    copy.reverseFace(0, 0);
    EXPECT_EQ(positions(mesh.face(0, 0)), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(positions(copy.face(0, 0)), (std::vector<int>{3, 2, 0}));
    // Vertex 7 is not on the reversed face.
    EXPECT_EQ(copy.vertexPseudonormal(7), mesh.vertexPseudonormal(7));
}
