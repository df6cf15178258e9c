// The point shell of the small scene as the contact code will use it: normals,
// normal correction, and the BD-Tree with the radius-correction file the
// system generates.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "io/matrixFile.h"
#include "mesh/polygonMesh.h"
#include "prep/nestedPointTree.h"
#include "prep/pointShell.h"
#include "prep/shapeMeshing.h"
#include "smallScene.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// Two sources feed these checks: files of the small scene, read through readNormals, PolygonMesh
// and loadTree, and shells sampled on the spot. A sampled shell needs makeVolumeMesh,
// extractSurface and samplePointShell in that order, as each takes the result before it, and the
// mode and correction matrices come after. The expected values are worked out here by plain means:
// the mesh's box, a triangle displaced corner by corner, or points deformed one by one.
// Throughout, point p keeps one index: in positions and normals, in rows 3p to 3p + 2 of the
// matrices and as a tree node's centerPoint.
std::vector<Vec3d> readNormals(const std::string& path) {
    std::ifstream in(path);
    // Stays 0 when the file cannot be opened, so the vector is empty and the check below reports
    // the path.
    int count = 0;
    in >> count;
    std::vector<Vec3d> normals(count);
    for (Vec3d& n : normals) in >> n.x >> n.y >> n.z;
    // Tested after the last read, so a missing file, a malformed number and a list that ends early
    // are all caught here.
    EXPECT_TRUE(in) << path;
    return normals;
}

TEST(PointShellFiles, NormalsAreUnitAndPointOutOfTheBar) {
    PolygonMesh shell(smallScene("pointShell.obj"), false);
    std::vector<Vec3d> normals = readNormals(smallScene("pointShell.normals"));
    ASSERT_EQ(static_cast<int>(normals.size()), shell.numVertices());
    // The bar is a box: a step along the outward normal leaves it.
    const Vec3d lo = shell.boxMin(), hi = shell.boxMax();
    // Relative to the shell's size: a point on the face x = hi.x with normal (1, 0, 0) lands just
    // past hi.x, while a flipped normal would land inside the box and fail.
    const double step = 1e-3 * shell.diameter();
    for (int p = 0; p < shell.numVertices(); ++p) {
        EXPECT_NEAR(norm(normals[p]), 1.0, 1e-6);
        Vec3d out = shell.vertex(p) + step * normals[p];
        bool outside = out.x < lo.x || out.y < lo.y || out.z < lo.z || out.x > hi.x || out.y > hi.y || out.z > hi.z;
        EXPECT_TRUE(outside) << "point " << p;
    }
}

TEST(PointShellMatrices, NormalCorrectionFollowsTheDeformedTriangle) {
    PrepOptions o;
    o.elements = 2;
    TetMesh mesh;
    makeVolumeMesh(o, "", mesh);
    TetSurface surface = extractSurface(mesh);
    PointShell shell = samplePointShell(surface, 50);
    // Any smooth displacement field serves as a mode.
    Eigen::MatrixXd U(3 * mesh.numVertices(), 2);
    // Row 3v + a is the displacement of vertex v along axis a, one column per mode: a vertex at
    // (1, 2, 3) moves by (0, 1, 0) in the first and (6, 0, 2) in the second.
    for (int v = 0; v < mesh.numVertices(); ++v) {
        const Vec3d& x = mesh.vertices[v];
        U.block<3, 1>(3 * v, 0) << 0.0, x.x * x.x, 0.0;
        U.block<3, 1>(3 * v, 1) << x.y * x.z, 0.0, x.x * x.y;
    }
    // The rows of Us follow the surface's own vertex numbering, which surface.triangles also uses
    // below.
    Eigen::MatrixXd Us = surfaceModes(surface, U);
    Eigen::MatrixXd C = normalCorrection(shell, surface, Us);
    // Kept small because the correction is linear in q: its error shrinks with the square of q,
    // the change only with q, so large values would break the bound even for a right matrix.
    const Eigen::Vector2d q(1e-4, -2e-4);
    Eigen::VectorXd u = Us * q;
    for (int p = 0; p < shell.size(); ++p) {
        const auto& c = surface.triangles[shell.triangle[p]];
        Vec3d x[3];
        for (int a = 0; a < 3; ++a) x[a] = surface.positions[c[a]] + Vec3d{u(3 * c[a]), u(3 * c[a] + 1), u(3 * c[a] + 2)};
        // The corner order matters: swapping two corners flips the cross product, and the result
        // would be about 2 away from the prediction.
        Vec3d deformed = normalized(cross(x[1] - x[0], x[2] - x[0]));
        // The prediction is not normalized again; its length is off only to second order, which
        // the bound below allows.
        Eigen::Vector3d predicted = Eigen::Vector3d(shell.normals[p].x, shell.normals[p].y, shell.normals[p].z) +
                                    C.middleRows<3>(3 * p) * q;
        Eigen::Vector3d actual(deformed.x, deformed.y, deformed.z);
        Eigen::Vector3d change = actual - Eigen::Vector3d(shell.normals[p].x, shell.normals[p].y, shell.normals[p].z);
        // First order: the prediction's error is far below the change itself.
        EXPECT_LT((predicted - actual).norm(), 1e-2 * change.norm() + 1e-12) << "point " << p;
    }
}

// Triangles, points and tree levels cut into several blocks (the last ones
// partial): every value comes out the same, to the bit, on 1 and 3 threads.
TEST(PointShellThreads, ShellMatricesAndTreeDoNotDependOnTheThreadCount) {
    PrepOptions o;
    o.shape = Shape::Blob;
    o.elements = 16;
    TetMesh mesh;
    ASSERT_EQ(makeVolumeMesh(o, "", mesh), "");
    TetSurface surface = extractSurface(mesh);
    ASSERT_GT(surface.numTriangles(), 2 * 1024);
    // Made once, outside the loop: both runs must read the same random modes, or a difference
    // would say nothing about threads.
    Eigen::MatrixXd U = Eigen::MatrixXd::Random(3 * mesh.numVertices(), 3);
    Eigen::MatrixXd Us = surfaceModes(surface, U);
    struct Made {
        PointShell shell;
        Eigen::MatrixXd Up, C;
        NestedPointTree tree;
    } made[2];
    const int threads[2] = {1, 3};
    for (int i = 0; i < 2; ++i) {
        // The later products are built from the same run's shell, so a difference here would
        // spread to them; that is why the shells are compared first.
        made[i].shell = samplePointShell(surface, 10007, threads[i]);
        made[i].Up = pointShellModes(made[i].shell, surface, Us, threads[i]);
        made[i].C = normalCorrection(made[i].shell, surface, Us, threads[i]);
        made[i].tree = buildNestedPointTree(made[i].shell.positions, surface.totalArea(), threads[i]);
    }
    const Made &a = made[0], &b = made[1];
    ASSERT_EQ(a.shell.size(), 10007);
    ASSERT_EQ(b.shell.size(), 10007);
    auto same = [](const Vec3d& x, const Vec3d& y) { return x.x == y.x && x.y == y.y && x.z == y.z; };
    for (int p = 0; p < a.shell.size(); ++p) {
        ASSERT_TRUE(same(a.shell.positions[p], b.shell.positions[p])) << p;
        ASSERT_TRUE(same(a.shell.normals[p], b.shell.normals[p])) << p;
        ASSERT_EQ(a.shell.triangle[p], b.shell.triangle[p]) << p;
        ASSERT_EQ(a.shell.barycentric[p], b.shell.barycentric[p]) << p;
    }
    EXPECT_TRUE(a.Up == b.Up);
    EXPECT_TRUE(a.C == b.C);
    EXPECT_EQ(a.tree.nodesPerLevel, b.tree.nodesPerLevel);
    ASSERT_EQ(a.tree.nodes.size(), b.tree.nodes.size());
    for (std::size_t n = 0; n < a.tree.nodes.size(); ++n) {
        const TreeNode &x = a.tree.nodes[n], &y = b.tree.nodes[n];
        ASSERT_TRUE(x.level == y.level && x.centerPoint == y.centerPoint && x.restRadius == y.restRadius &&
                    x.parent == y.parent && x.children == y.children)
            << "node " << n;
    }
}

// U is stored column by column: rows is three per point and r the number of modes.
struct LoadedTree {
    BDTree tree;
    BDTreeRadiusCoefficients coefficients;
    std::vector<float> U;
    int rows = 0, r = 0;
};

// The modes are read first because the coefficients are computed from them, and the tree is loaded
// before it writes the coefficients that are then read back.
void loadTree(LoadedTree& t, const TempDir& dir) {
    ASSERT_EQ(readMatrixFloat(smallScene("pointShell.U").c_str(), t.rows, t.r, t.U), 0);
    std::vector<double> Ud(t.U.begin(), t.U.end());
    std::string coefficients = dir.file("tree.radiusCorrection.float");
    captureStdout([&] {
        t.tree.load(smallScene("pointShell.bdtree").c_str());
        ASSERT_EQ(t.tree.writeRadiusCoefficients(Ud.data(), t.rows, t.r, coefficients.c_str()), 0);
        t.coefficients.load(coefficients.c_str());
    });
}

TEST(PointShellTree, IsANestedHierarchyWhoseSpheresHoldTheirPoints) {
    TempDir dir;
    LoadedTree t;
    loadTree(t, dir);
    ASSERT_EQ(t.tree.numPoints() * 3, t.rows);
    PolygonMesh shell(smallScene("pointShell.obj"), false);
    std::vector<int> leavesOf;
    const auto& nodes = t.tree.nodes();
    EXPECT_EQ(t.tree.numNodes(), static_cast<int>(nodes.size()));
    EXPECT_EQ(t.tree.nodesPerLevel().back(), t.tree.numPoints());  // every point a leaf
    for (int n = 0; n < static_cast<int>(nodes.size()); ++n) {
        if (nodes[n].children.empty()) continue;
        // The first child keeps its parent's centre point, so following first children down from a
        // node ends at a leaf for that same point.
        EXPECT_EQ(nodes[nodes[n].children[0]].centerPoint, nodes[n].centerPoint) << "node " << n;
    }
    // Containment: every deformed point below a node lies in its deformed
    // sphere, R = rest radius + sum_j c(n, j) |q_j|.
    std::mt19937 random(3);
    std::normal_distribution<double> normal;
    for (int trial = 0; trial < 5; ++trial) {
        std::vector<float> q(t.r), absQ(t.r);
        // The radius bound adds the size of each mode's share, so it needs |q_j|; the signed
        // values are kept for the deformation itself.
        for (int j = 0; j < t.r; ++j) absQ[j] = std::fabs(q[j] = static_cast<float>(0.05 * normal(random)));
        // Rest position plus U q. With 600 rows, axis 1 of point 5 in mode 2 is entry 2 * 600 + 15
        // + 1 = 1216.
        auto deformed = [&](int p) {
            Vec3d x = shell.vertex(p);
            for (int j = 0; j < t.r; ++j)
                for (int a = 0; a < 3; ++a) x[a] += t.U[static_cast<std::size_t>(j) * t.rows + 3 * p + a] * q[j];
            return x;
        };
        for (int p = 0; p < t.tree.numPoints(); ++p) {
            Vec3d x = deformed(p);
            // The leaves are the last level. The scan needs no end test because that level holds a
            // leaf for each point.
            int leaf = t.tree.levelStart().back();
            while (nodes[leaf].centerPoint != p) ++leaf;
            // Climbs from the leaf to the root, whose parent is negative, so the point is tested
            // against every sphere that should hold it.
            for (int n = leaf; n >= 0; n = nodes[n].parent) {
                double R = nodes[n].restRadius + t.coefficients.weightedSum(n, absQ.data());
                // The relative slack covers rounding in the float coefficients; the absolute one
                // matters for spheres of almost no radius.
                EXPECT_LE(norm(x - deformed(nodes[n].centerPoint)), R * (1 + 1e-5) + 1e-9) << "node " << n;
            }
        }
    }
}

}  // namespace
