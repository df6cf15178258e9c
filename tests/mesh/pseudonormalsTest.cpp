#include "mesh/polygonMesh.h"

#include "mesh/testMeshes.h"
#include "mesh/deathTestOutput.h"
#include "support/captureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
void expectNear(const Vec3d& a, const Vec3d& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

Vec3d edgeNormal(const PolygonMesh& mesh, int i, int j) {
    Vec3d n;
    EXPECT_EQ(mesh.edgePseudonormal(i, j, n), 0) << i << " " << j;
    return n;
}
}  // namespace

TEST(Pseudonormals, CubeCornersEdgesAndDiagonals) {
    PolygonMesh cube = unitCubeMesh();
    cube.computeVertexPseudonormals();
    cube.computeEdgePseudonormals();
    const double s = 1.0 / std::sqrt(3.0);
    for (int v = 0; v < 8; ++v) {
        Vec3d outward{(v & 1) ? s : -s, (v & 2) ? s : -s, (v & 4) ? s : -s};
        expectNear(cube.vertexPseudonormal(v), outward);
    }
    expectNear(edgeNormal(cube, 0, 3), {0, 0, -1});  // diagonal of the -z side
    expectNear(edgeNormal(cube, 1, 7), {1, 0, 0});   // diagonal of the +x side
    const double h = 1.0 / std::sqrt(2.0);
    expectNear(edgeNormal(cube, 3, 7), {h, h, 0});  // between +x and +y
    expectNear(edgeNormal(cube, 7, 3), {h, h, 0});
    expectNear(edgeNormal(cube, 0, 1), {0, -h, -h});
    Vec3d untouched{9, 9, 9};
    EXPECT_EQ(cube.edgePseudonormal(0, 7, untouched), 1);
    EXPECT_EQ(untouched, (Vec3d{9, 9, 9}));
}

TEST(Pseudonormals, OpenEdgesUnusedVerticesAndOpposedFaces) {
    // Triangle 0 1 2, and triangle 1 0 3 over it on the same side of the edge
    // 0-1 but wound the other way; vertex 4 is used by no face.
    PolygonMesh mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 1, 0}, {5, 5, 5}}, {{0, 1, 2}, {1, 0, 3}});
    mesh.computeVertexPseudonormals();
    std::string out = captureStdout([&] { mesh.computeEdgePseudonormals(); });
    EXPECT_EQ(out, "Warning (while computing edge pseudonormals): nan encountered (face with zero surface area).\n");
    expectNear(edgeNormal(mesh, 0, 1), {1, 0, 0});
    expectNear(edgeNormal(mesh, 2, 1), {0, 0, 1});
    expectNear(edgeNormal(mesh, 1, 3), {0, 0, -1});
    EXPECT_EQ(mesh.vertexPseudonormal(4), (Vec3d{0, 0, 0}));
    expectNear(mesh.vertexPseudonormal(2), {0, 0, 1});
    expectNear(mesh.vertexPseudonormal(0), {0, 0, 1});   // 90 degrees up, 63 down
    expectNear(mesh.vertexPseudonormal(1), {0, 0, -1});  // 45 degrees up, 63 down
}

// Two cones on a polygon of many sides: vertices of every degree from 4 to
// the number of sides, and edges met from either end. Each edge's
// pseudonormal is the normalized sum of its faces' unit normals, added in
// face order, bit for bit.
TEST(Pseudonormals, EveryEdgeOfABipyramidAgainstItsFaces) {
    const int sides = 300;
    std::vector<Vec3d> vertices{{0, 0, 1}, {0, 0, -1}};
    std::vector<std::vector<int>> faces;
    for (int k = 0; k < sides; ++k) {
        const double angle = 2 * M_PI * k / sides;
        vertices.push_back({std::cos(angle), std::sin(angle), 0.1 * (k % 3)});
        const int a = 2 + k, b = 2 + (k + 1) % sides;
        faces.push_back({0, a, b});
        faces.push_back({1, b, a});
    }
    PolygonMesh mesh(vertices, faces);
    mesh.computeEdgePseudonormals();
    std::map<std::pair<int, int>, Vec3d> sums;  // by edge, in face order
    for (const std::vector<int>& f : faces) {
        const Vec3d normal = normalized(cross(vertices[f[1]] - vertices[f[0]], vertices[f[2]] - vertices[f[0]]));
        for (int m = 0; m < 3; ++m) sums[std::minmax(f[m], f[(m + 1) % 3])] += normal;
    }
    ASSERT_EQ(sums.size(), 3u * sides);
    for (const auto& [edge, sum] : sums)
        for (const auto& [i, j] : {edge, std::pair{edge.second, edge.first}}) {
            Vec3d n;
            ASSERT_EQ(mesh.edgePseudonormal(i, j, n), 0) << i << " " << j;
            EXPECT_EQ(n, normalized(sum)) << i << " " << j;
        }
    for (const auto& [i, j] : {std::pair{0, 1}, {2, 4}, {sides + 1, 3}, {-1, 2}, {2, sides + 2}}) {
        Vec3d untouched{9, 9, 9};
        EXPECT_EQ(mesh.edgePseudonormal(i, j, untouched), 1) << i << " " << j;
    }
}

TEST(PseudonormalsDeathTest, ZeroAreaFacesAreFatal) {
    PolygonMesh mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, {{0, 1, 3}, {0, 1, 2}});
    EXPECT_EXIT((sendStdoutToStderr(), mesh.computeVertexPseudonormals()), testing::ExitedWithCode(1),
                "Error \\(when computing vertex pseudonormals\\): nan encountered \\(face with zero surface area\\).\n"
                "Group: 0 Face: 1 \n");
    EXPECT_EXIT((sendStdoutToStderr(), mesh.computeEdgePseudonormals()), testing::ExitedWithCode(1),
                "Error: nan encountered \\(face with zero surface area\\).\nGroup: 0 Face: 1 \n");
}
