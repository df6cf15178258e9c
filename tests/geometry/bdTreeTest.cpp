/*
 * Writes small trees as bytes to temporary files, loads them with `BDTree` and checks both the
 * printed report and the nodes built. The input is one fixture, a root with two leaves, used as it
 * stands or with a single thing altered. Loading signals failure by throwing an int: 1 when the
 * file cannot be opened, 2 when its contents are not a valid tree. A refused file must leave the
 * tree already held untouched, so the last test reuses one loaded object for every bad file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/bdTree.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "treeFixtures.h"

using namespace treeFixtures;

namespace {

TEST(BDTreeLoad, PrintsTheReportAndBuildsTheLevels) {
    TempDir dir;
    const std::string path = dir.write("two.tree", treeFileBytes(twoLeafTree()));
    BDTree tree;
    const std::string out = captureStdout([&] { tree.load(path.c_str()); });
    // The line "1 2" gives the node counts per level, which add up to the 3 nodes printed next.
    // The starting indices are running sums of those counts: level 0 starts at node 0, level 1 at
    // 0 + 1 = 1.
    EXPECT_EQ(out, "Loading tree from " + path +
                       " .\nNumber of vertices: 2\nNumber of levels: 2\n"
                       "Branching factor was: not used (tree was built using the levels directly).\n"
                       "Total surface area is: 1.5\n1 2 \nNumber of tree nodes is: 3\n"
                       "Tree level starting 0-indices: 0 1 \n");
    EXPECT_EQ(tree.numPoints(), 2);
    EXPECT_EQ(tree.numLevels(), 2);
    EXPECT_EQ(tree.numNodes(), 3);
    EXPECT_EQ(tree.levelStart(), (std::vector<int>{0, 1}));
    EXPECT_EQ(tree.node(0).children, (std::vector<int>{1, 2}));
    EXPECT_EQ(tree.node(0).restRadius, 5.0);
    EXPECT_EQ(tree.node(2).centerPoint, 1);
    EXPECT_EQ(tree.node(2).parent, 0);
    EXPECT_EQ(tree.node(2).level, 1);
    EXPECT_EQ(tree.node(1).auxiliary2, 0.5);
}

TEST(BDTreeLoad, PrintsAGivenBranchingFactor) {
    TempDir dir;
    Tree t = twoLeafTree();
    t.branchingFactor = 2;
    const std::string path = dir.write("b.tree", treeFileBytes(t));
    BDTree tree;
    const std::string out = captureStdout([&] { tree.load(path.c_str()); });
    // The leading newline ties the match to the start of a line, and the closing one rules out a
    // longer number such as 20.
    EXPECT_NE(out.find("\nBranching factor was: 2\n"), std::string::npos) << out;
}

TEST(BDTreeLoad, MissingFileThrowsOne) {
    BDTree tree;
    int code = 0;
    // The exception is caught inside the lambda so that `captureStdout` returns normally and the
    // error text reaches `out`.
    const std::string out = captureStdout([&] {
        try {
            tree.load("/nonexistent/x.tree");
        } catch (int c) {
            code = c;
        }
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Loading tree from /nonexistent/x.tree .\nError: could not open the input file /nonexistent/x.tree\n");
}

// Header 20 bytes, two level counts, the node count, the root's record with
// two children (48 bytes), the first leaf (40); then the last leaf's count.
constexpr std::size_t kLastChildCountOffset = 32 + 48 + 40 + 36;

// Works on its own copy of the bytes, so `good` stays intact for the other cases. The offset plus
// four must not pass the end: for the last child count, 156 + 4 = 160 is exactly the length of the
// fixture's file.
std::string withInt(std::string bytes, std::size_t offset, std::int32_t v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
    return bytes;
}

TEST(BDTreeLoad, RefusesMalformedTreesAndKeepsTheLoadedOne) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string good = treeFileBytes(twoLeafTree());
    auto edited = [](auto edit) {
        Tree t = twoLeafTree();
        edit(t);
        return treeFileBytes(t);
    };
    // Several cases are wrong in one respect while passing a related check: level counts {2, 1}
    // still add up to 3 nodes, centre 1 is a valid point index, and children {1, 1} are both in
    // range but leave node 2 unlinked. NaN compares false with every number, so a test for a
    // negative radius does not catch it.
    const Case cases[] = {
        {"empty", ""},
        {"cutInHeader", good.substr(0, 10)},
        {"cutInLevels", good.substr(0, 22)},
        {"cutInNodes", good.substr(0, good.size() - 4)},
        {"trailingBytes", good + "abcd"},
        {"childOutOfRange", edited([](Tree& t) { t.nodes[0].children[1] = 3; })},
        {"childNegative", edited([](Tree& t) { t.nodes[0].children[1] = -1; })},
        {"parentOutOfRange", edited([](Tree& t) { t.nodes[2].parent = 7; })},
        {"rootWithParent", edited([](Tree& t) { t.nodes[0].parent = 1; })},
        {"childOfTwoParents", edited([](Tree& t) { t.nodes[0].children = {1, 1}; })},
        {"orphan", edited([](Tree& t) { t.nodes[0].children = {1}; })},
        {"childCountNegative", withInt(good, kLastChildCountOffset, -1)},
        {"childCountHuge", withInt(good, kLastChildCountOffset, 1 << 30)},
        {"levelsDisagreeWithCount", edited([](Tree& t) { t.nodesPerLevel = {1, 1}; })},
        {"levelCountsShifted", edited([](Tree& t) { t.nodesPerLevel = {2, 1}; })},
        {"nodeLevelOutOfRange", edited([](Tree& t) { t.nodes[2].level = 2; })},
        {"centreOutOfRange", edited([](Tree& t) { t.nodes[2].centerPoint = 2; })},
        {"firstChildNotNested", edited([](Tree& t) { t.nodes[1].centerPoint = 1; })},
        {"noNodes", edited([](Tree& t) { t.nodesPerLevel = {0}; t.nodes.clear(); })},
        {"hugeNodeCount", edited([](Tree& t) { t.nodesPerLevel = {1, 2000000000}; })},
        {"radiusNotANumber", edited([](Tree& t) { t.nodes[1].restRadius = std::nan(""); })},
        {"radiusInfinite", edited([](Tree& t) { t.nodes[0].restRadius = HUGE_VAL; })},
        {"radiusNegative", edited([](Tree& t) { t.nodes[2].restRadius = -0.5; })},
    };
    TempDir dir;
    BDTree tree;
    captureStdout([&] { tree.load(dir.write("good.tree", good).c_str()); });
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".tree", c.bytes);
        int code = 0;
        const std::string out = captureStdout([&] {
            try {
                tree.load(path.c_str());
            } catch (int e) {
                code = e;
            }
        });
        EXPECT_EQ(code, 2) << c.name << "\n" << out;
        EXPECT_NE(out.find("is not a valid tree"), std::string::npos) << c.name;
        // Shows a loader that overwrites the tree before it has finished checking: "noNodes" would
        // leave 0 nodes here, and "centreOutOfRange" would leave centre 2.
        EXPECT_EQ(tree.numNodes(), 3) << c.name;
        EXPECT_EQ(tree.node(2).centerPoint, 1) << c.name;
    }
}

}  // namespace
