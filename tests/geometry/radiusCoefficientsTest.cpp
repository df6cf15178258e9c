/*
 * Checks how far the bounding spheres of a BD-tree must grow under modal deformation. The
 * coefficient of a node and a mode is the largest distance between the centre point's displacement
 * in that mode and that of a point in the node's subtree. Most tests write tree bytes to a
 * temporary folder, load them, have the tree write a coefficient file from a modal matrix, and
 * read that file back. The startup tests cover the choice between keeping such a file and
 * generating it again. Loading prints messages, so standard output is captured, and compared where
 * the wording matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include <unistd.h>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "geometry/radiusCorrectionStartup.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "treeFixtures.h"

using namespace treeFixtures;

namespace {

void loadQuietly(BDTree& tree, const std::string& path) {
    captureStdout([&] { tree.load(path.c_str()); });
}

BDTreeRadiusCoefficients loadCoefficients(const std::string& path) {
    BDTreeRadiusCoefficients c;
    captureStdout([&] { c.load(path.c_str()); });
    return c;
}

// Returns the int that load() throws, or 0 when the file is accepted. The catch sits inside the
// captured call, so the exception does not pass through captureStdout.
int loadCode(const std::string& path) {
    BDTreeRadiusCoefficients c;
    int code = 0;
    captureStdout([&] {
        try {
            c.load(path.c_str());
        } catch (int e) {
            code = e;
        }
    });
    return code;
}

// Root on point 0 (still in mode 0), leaves on points 0 and 1; point 1
// moves by (3, 4, 0) in mode 0. Mode 1 moves both points alike.
TEST(RadiusCoefficients, TwoLeafTreeGrowsTheRootByTheLeafsMotion) {
    TempDir dir;
    BDTree tree;
    loadQuietly(tree, dir.write("two.tree", treeFileBytes(twoLeafTree())));
    // The matrix is stored one mode after another, with 3 rows per point: 6 rows and 2 columns
    // here. Point 1 moves by (3, 4, 0) against the root's still point 0, so the root's coefficient
    // for mode 0 is 5. Equal motion in mode 1 leaves no difference, so that coefficient is 0.
    const double U[12] = {0, 0, 0, 3, 4, 0, /* mode 1 */ 1, 2, 3, 1, 2, 3};
    const std::string path = dir.file("two.tree.radiusCorrection.float");
    ASSERT_EQ(tree.writeRadiusCoefficients(U, 6, 2, path.c_str()), 0);
    BDTreeRadiusCoefficients c;
    const std::string out = captureStdout([&] { c.load(path.c_str()); });
    EXPECT_EQ(out, "r: 2 numNodes: 3\nBD-Tree coefficients loaded.\n");
    EXPECT_EQ(std::vector<float>(c.coefficients(), c.coefficients() + 6), (std::vector<float>{5, 0, 0, 0, 0, 0}));
    const float w[2] = {0.5f, 7.0f};
    EXPECT_EQ(c.weightedSum(0, w), 2.5f);
    EXPECT_EQ(c.weightedSum(2, w), 0.0f);
}

TEST(RadiusCoefficients, RigidObjectAndSingleNodeGiveNoGrowth) {
    TempDir dir;
    BDTree twoLeaves;
    loadQuietly(twoLeaves, dir.write("two.tree", treeFileBytes(twoLeafTree())));
    const std::string rigid = dir.file("rigid.float");
    // Without modes the file is just its header of two 4-byte integers, r and the node count,
    // hence 8 bytes. There are no terms to sum then, which is why a null weight pointer is
    // accepted below.
    ASSERT_EQ(twoLeaves.writeRadiusCoefficients(nullptr, 0, 0, rigid.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(rigid), 8u);
    const BDTreeRadiusCoefficients c = loadCoefficients(rigid);
    EXPECT_EQ(c.r(), 0);
    EXPECT_EQ(c.numNodes(), 3);
    EXPECT_EQ(c.weightedSum(1, nullptr), 0.0f);

    Tree single;
    single.numPoints = 1;
    single.nodesPerLevel = {1};
    single.nodes = {{0, 0, 0.0, -1, {}}};
    BDTree root;
    loadQuietly(root, dir.write("one.tree", treeFileBytes(single)));
    const double U[6] = {1, 2, 3, 4, 5, 6};
    const std::string path = dir.file("one.float");
    ASSERT_EQ(root.writeRadiusCoefficients(U, 3, 2, path.c_str()), 0);
    const BDTreeRadiusCoefficients one = loadCoefficients(path);
    const float w[2] = {3.0f, 9.0f};
    EXPECT_EQ(one.weightedSum(0, w), 0.0f);
}

TEST(RadiusCoefficients, RefusesAModalMatrixOfOtherPoints) {
    TempDir dir;
    BDTree tree;
    loadQuietly(tree, dir.write("two.tree", treeFileBytes(twoLeafTree())));
    const double U[9] = {};
    std::string out = captureStdout([&] { EXPECT_EQ(tree.writeRadiusCoefficients(U, 9, 1, dir.file("x").c_str()), 1); });
    EXPECT_NE(out.find("does not fit"), std::string::npos);
    // The matrix fits now, 6 rows for 2 points, and it is the write that fails. Both failures
    // return 1, so the message is what tells them apart.
    out = captureStdout(
        [&] { EXPECT_EQ(tree.writeRadiusCoefficients(U, 6, 1, dir.file("no/such/dir/x").c_str()), 1); });
    EXPECT_NE(out.find("could not write"), std::string::npos);

    // 3 * numPoints is 2^32 + 2: wrapped to an int it would match 2 rows.
    Tree huge = twoLeafTree();
    huge.numPoints = 1431655766;
    BDTree hugeTree;
    loadQuietly(hugeTree, dir.write("huge.tree", treeFileBytes(huge)));
    out = captureStdout([&] { EXPECT_EQ(hugeTree.writeRadiusCoefficients(U, 2, 1, dir.file("y").c_str()), 1); });
    EXPECT_NE(out.find("does not fit"), std::string::npos);
}

TEST(RadiusCoefficients, LoadFailuresHaveTheirCodes) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        int code;
    };
    // The noNodes file has a length that agrees with its counts and still gets code 3. Code 4
    // stands for a wrong length, too short or too long; for hugeCount the number of coefficients
    // is 2^60, which would wrap to 0 in 32 bits. The code 6 cases put the bad number first, in the
    // middle and last, so checking part of the array is not enough.
    const Case cases[] = {
        {"negativeR", radiusFileBytes(-1, 3, {}), 2},
        {"noNodes", radiusFileBytes(2, 0, {}), 3},
        {"negativeNodes", radiusFileBytes(2, -4, {}), 3},
        {"cutShort", radiusFileBytes(2, 3, {1, 2, 3, 4, 5}), 4},
        {"tooLong", radiusFileBytes(2, 3, {1, 2, 3, 4, 5, 6, 7}), 4},
        {"noHeader", "abc", 4},
        {"hugeCount", radiusFileBytes(1 << 30, 1 << 30, {1}), 4},
        {"negativeCoefficient", radiusFileBytes(2, 3, {1, 2, 3, -4, 5, 6}), 6},
        {"coefficientNotANumber", radiusFileBytes(2, 3, {1, 2, 3, 4, 5, std::nanf("")}), 6},
        {"coefficientInfinite", radiusFileBytes(2, 3, {HUGE_VALF, 2, 3, 4, 5, 6}), 6},
    };
    EXPECT_EQ(loadCode(dir.file("missing")), 1);
    for (const Case& c : cases)
        EXPECT_EQ(loadCode(dir.write(c.name, c.bytes)), c.code) << c.name;
}

// Summed one term after another in single precision: 1 + 1e8 rounds back to
// 1e8, so the result is 2 (pairwise sums would give 1, exact sums 3).
TEST(RadiusCoefficients, WeightedSumAddsTermsInOrder) {
    TempDir dir;
    // Coefficients are distances, never negative: the weight gives the sign.
    const std::string path = dir.write("c", radiusFileBytes(5, 2, {9, 9, 9, 9, 9, 1, 1e8f, 1e8f, 1, 1}));
    const BDTreeRadiusCoefficients c = loadCoefficients(path);
    const float w[5] = {1, 1, -1, 1, 1};
    // Node 1 owns the second row of five. Its running sum goes 1, 1e8, 0, 1, 2.
    EXPECT_EQ(c.weightedSum(1, w), 2.0f);
    EXPECT_EQ(c.weightedSum(0, w), 27.0f);
}

// A nested hierarchy over random points: level 0 one node, level 1 four,
// level 2 every point once. For random q every deformed point of a subtree
// lies in the node's sphere of radius restRadius + sum_j c(n,j) |q_j| about
// the deformed centre.
TEST(RadiusCoefficients, DeformedSubtreesStayInsideTheirBounds) {
    const int numPoints = 24, r = 5;
    std::mt19937 random(11);
    std::normal_distribution<double> normal;
    std::vector<double> rest(3 * numPoints), U(3 * numPoints * r);
    for (double& x : rest)
        x = normal(random);
    for (double& x : U)
        x = normal(random);

    Tree t;
    t.numPoints = numPoints;
    t.nodesPerLevel = {1, 4, numPoints};
    const int groupCentres[4] = {0, 6, 12, 18};
    auto distance = [&](int a, int b) {
        return std::hypot(rest[3 * a] - rest[3 * b], rest[3 * a + 1] - rest[3 * b + 1], rest[3 * a + 2] - rest[3 * b + 2]);
    };
    // Indices follow the levels: 0 is the root, 1 to 4 are the groups and 5 + p is the leaf of
    // point p. Group g owns the points 6g to 6g + 5, so point 13 is node 18 and its parent is node
    // 1 + 13 / 6 = 3.
    t.nodes.push_back({0, 0, 0.0, -1, {1, 2, 3, 4}});
    for (int g = 0; g < 4; ++g) {
        Node group{1, groupCentres[g], 0.0, 0, {}};
        for (int p = 6 * g; p < 6 * g + 6; ++p) {
            group.children.push_back(5 + p);
            group.restRadius = std::max(group.restRadius, distance(group.centerPoint, p));
            t.nodes[0].restRadius = std::max(t.nodes[0].restRadius, distance(0, p));
        }
        t.nodes.push_back(group);
    }
    for (int p = 0; p < numPoints; ++p)
        t.nodes.push_back({2, p, 0.0, 1 + p / 6, {}});

    TempDir dir;
    BDTree tree;
    loadQuietly(tree, dir.write("t.tree", treeFileBytes(t)));
    const std::string path = dir.file("t.float");
    ASSERT_EQ(tree.writeRadiusCoefficients(U.data(), 3 * numPoints, r, path.c_str()), 0);
    const BDTreeRadiusCoefficients c = loadCoefficients(path);

    auto deformed = [&](int p, const std::vector<double>& q, int axis) {
        double x = rest[3 * p + axis];
        for (int j = 0; j < r; ++j)
            x += U[3 * p + axis + j * 3 * numPoints] * q[j];
        return x;
    };
    std::uniform_real_distribution<double> amplitude(-2.0, 2.0);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> q(r);
        float w[r];
        for (int j = 0; j < r; ++j) {
            // The factor runs through 0, 1 and 2, so every third trial tests the undeformed shape,
            // where the bound is the rest radius alone.
            q[j] = amplitude(random) * (trial % 3);
            w[j] = static_cast<float>(std::fabs(q[j]));
        }
        for (int n = 0; n < tree.numNodes(); ++n) {
            const BDTreeNode& node = tree.node(n);
            // By the triangle inequality, the deformed distance is at most the rest distance plus,
            // for each mode, |q_j| times the distance between the two displacements. The
            // coefficient is the largest such distance in the subtree, hence weights without sign.
            const double bound = node.restRadius + c.weightedSum(n, w);
            std::vector<int> subtree{n};
            // The list grows while it is walked, so it is read by index; an iterator would be
            // invalidated when push_back reallocates.
            for (std::size_t s = 0; s < subtree.size(); ++s)
                for (int child : tree.node(subtree[s]).children)
                    subtree.push_back(child);
            for (int m : subtree) {
                const int p = tree.node(m).centerPoint;
                const double d = std::hypot(deformed(p, q, 0) - deformed(node.centerPoint, q, 0),
                                            deformed(p, q, 1) - deformed(node.centerPoint, q, 1),
                                            deformed(p, q, 2) - deformed(node.centerPoint, q, 2));
                ASSERT_LE(d, bound * (1 + 1e-6) + 1e-9) << "trial " << trial << " node " << n << " point " << p;
            }
        }
    }
}

TEST(RadiusCorrectionStartup, GeneratesMissingAndStaleFilesAndKeepsGoodOnes) {
    TempDir dir;
    const std::string treePath = dir.write("two.tree", treeFileBytes(twoLeafTree()));
    const std::string path = treePath + ".radiusCorrection.float";
    EXPECT_EQ(radiusCorrectionPath(treePath.c_str()), path);
    BDTree tree;
    loadQuietly(tree, treePath);
    const double U[6] = {0, 0, 0, 3, 4, 0};

    BDTreeRadiusCoefficients c;
    // No file exists yet: the first load fails with code 1, the file is generated and then loaded
    // again. The output is compared whole, so an extra or missing step would show.
    std::string out = captureStdout([&] { loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), U, 6, 1, c); });
    EXPECT_EQ(out, "Loading BD-Tree radius correction coefficients from " + path +
                       "...\nBD-Tree radius correction file doesn't exist (error code: 1). Generating it now...\n"
                       "BD-Tree radius correction file generated. Re-loading BD-Tree radius correction "
                       "coefficients...\nr: 1 numNodes: 3\nBD-Tree coefficients loaded.\n");
    EXPECT_EQ(c.coefficients()[0], 5.0f);

    out = captureStdout([&] { loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), U, 6, 1, c); });
    EXPECT_EQ(out, "Loading BD-Tree radius correction coefficients from " + path +
                       "...\nr: 1 numNodes: 3\nBD-Tree coefficients loaded.\n");

    // The same tree now deformed by no modes: the file on disk is stale.
    BDTreeRadiusCoefficients rigid;
    out = captureStdout([&] { loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), nullptr, 0, 0, rigid); });
    EXPECT_NE(out.find("\nBD-Tree radius correction file is stale (r: 1 numNodes: 3; expected r: 0 numNodes: 3). "
                       "Generating it now...\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(rigid.r(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 8u);

    // A file for another tree (numNodes 5) is stale as well; numNodes 0 fails with code 3.
    dir.write("two.tree.radiusCorrection.float", radiusFileBytes(1, 5, {1, 2, 3, 4, 5}));
    // The five-node file is well formed and loads without an error; only comparing its node count
    // with the tree's shows that it is stale.
    out = captureStdout([&] { loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), U, 6, 1, c); });
    EXPECT_NE(out.find("is stale (r: 1 numNodes: 5; expected r: 1 numNodes: 3)"), std::string::npos) << out;
    EXPECT_EQ(c.numNodes(), 3);
    dir.write("two.tree.radiusCorrection.float", radiusFileBytes(1, 0, {}));
    out = captureStdout([&] { loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), U, 6, 1, c); });
    EXPECT_NE(out.find("doesn't exist (error code: 3)"), std::string::npos) << out;
    EXPECT_EQ(c.coefficients()[0], 5.0f);
}

TEST(RadiusCorrectionStartupDeathTest, ExitsWhenNoFileCanBeWritten) {
    TempDir dir;
    BDTree tree;
    loadQuietly(tree, dir.write("two.tree", treeFileBytes(twoLeafTree())));
    // The tree itself comes from a good file, but the path given for it lies in a folder that does
    // not exist. Neither reading nor writing beside it can work, so the process must end with
    // status 1.
    const std::string treePath = dir.file("missing/dir/two.tree");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            BDTreeRadiusCoefficients c;
            loadOrGenerateRadiusCoefficients(tree, treePath.c_str(), nullptr, 0, 0, c);
        },
        testing::ExitedWithCode(1), "ERROR: Failed to initialize BD-Tree radius correction coefficients. Error code: 1\n");
}

}  // namespace

namespace {

// Every coefficient against the largest distance found by walking the
// node's subtree directly.
void expectLargestSubtreeDistances(const Tree& t, int r, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal;
    const int rows = 3 * t.numPoints;
    std::vector<double> U(static_cast<std::size_t>(rows) * r);
    for (double& x : U) x = normal(random);
    TempDir dir;
    BDTree tree;
    loadQuietly(tree, dir.write("t.tree", treeFileBytes(t)));
    const std::string path = dir.file("t.float");
    // A failed ASSERT_EQ returns from this helper only; the calling test goes on with its next
    // tree.
    ASSERT_EQ(tree.writeRadiusCoefficients(U.data(), rows, r, path.c_str()), 0);
    const BDTreeRadiusCoefficients c = loadCoefficients(path);
    ASSERT_EQ(c.numNodes(), static_cast<int>(t.nodes.size()));
    for (int n = 0; n < c.numNodes(); ++n)
        for (int j = 0; j < r; ++j) {
            const double* column = &U[static_cast<std::size_t>(j) * rows];
            const double* d = column + 3 * t.nodes[n].centerPoint;
            double largest = 0.0;
            // An explicit stack keeps deep combs from recursing once per level. The node itself is
            // visited first and contributes 0.
            std::vector<int> stack{n};
            while (!stack.empty()) {
                // The reference points into t.nodes and not into the stack, so it stays valid
                // through the pop and the insert.
                const Node& m = t.nodes[stack.back()];
                stack.pop_back();
                stack.insert(stack.end(), m.children.begin(), m.children.end());
                const double* p = column + 3 * m.centerPoint;
                largest = std::max(largest, std::sqrt((p[0] - d[0]) * (p[0] - d[0]) + (p[1] - d[1]) * (p[1] - d[1]) +
                                                      (p[2] - d[2]) * (p[2] - d[2])));
            }
            // The comparison is exact: the maximum is taken in double precision and rounded to
            // float once, here.
            ASSERT_EQ(c.coefficients()[static_cast<std::size_t>(n) * r + j], static_cast<float>(largest))
                << "node " << n << " mode " << j;
        }
}

}  // namespace

// The coefficients are exact maxima whatever the tree's shape: deep combs
// (the shapes whose direct walk costs the square of their size) and a
// bushy tree with the root's children in an order other than their indices.
TEST(RadiusCoefficients, AreTheLargestSubtreeDistancesForAnyShape) {
    expectLargestSubtreeDistances(combTree(300, false), 3, 5);
    expectLargestSubtreeDistances(combTree(300, true), 3, 7);

    Tree bushy;
    bushy.numPoints = 7;
    bushy.nodesPerLevel = {1, 3, 7};
    // The fields are level, centre point, rest radius, parent and children. The root lists node 3
    // before node 2, and the leaves follow that order: 6 to 8 belong to node 3, 9 and 10 to node
    // 2. Code that assumed leaves in ascending order of their parents would mix up the two
    // subtrees. The rest radii can stay 0, as the expected distances depend on displacements
    // alone.
    bushy.nodes = {{0, 0, 0.0, -1, {1, 3, 2}},  {1, 0, 0.0, 0, {4, 5}},   {1, 6, 0.0, 0, {9, 10}},
                   {1, 3, 0.0, 0, {6, 7, 8}},   {2, 0, 0.0, 1, {}},       {2, 1, 0.0, 1, {}},
                   {2, 3, 0.0, 3, {}},          {2, 2, 0.0, 3, {}},       {2, 4, 0.0, 3, {}},
                   {2, 6, 0.0, 2, {}},          {2, 5, 0.0, 2, {}}};
    expectLargestSubtreeDistances(bushy, 4, 9);
}
