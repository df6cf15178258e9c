#pragma once
// BD-Tree files written by the tests themselves.

#include <cstdint>
#include <string>
#include <vector>

namespace treeFixtures {

struct Node {
    int level;
    int centerPoint;
    double restRadius;
    int parent;
    std::vector<int> children;
};

struct Tree {
    int numPoints = 0;
    int branchingFactor = -1;
    double totalSurfaceArea = 1.5;
    std::vector<int> nodesPerLevel;
    std::vector<Node> nodes;
};

template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

inline std::string treeFileBytes(const Tree& t) {
    std::string out;
    put<std::int32_t>(out, t.numPoints);
    put<std::int32_t>(out, static_cast<std::int32_t>(t.nodesPerLevel.size()));
    put<std::int32_t>(out, t.branchingFactor);
    put<double>(out, t.totalSurfaceArea);
    for (int c : t.nodesPerLevel)
        put<std::int32_t>(out, c);
    put<std::int32_t>(out, static_cast<std::int32_t>(t.nodes.size()));
    for (const Node& n : t.nodes) {
        put<std::int32_t>(out, n.level);
        put<std::int32_t>(out, n.centerPoint);
        put<double>(out, n.restRadius);
        put<double>(out, 0.25);
        put<double>(out, 0.5);
        put<std::int32_t>(out, n.parent);
        put<std::int32_t>(out, static_cast<std::int32_t>(n.children.size()));
        for (int c : n.children)
            put<std::int32_t>(out, c);
    }
    return out;
}

// A root on point 0 with two leaves, on points 0 and 1.
inline Tree twoLeafTree() {
    Tree t;
    t.numPoints = 2;
    t.nodesPerLevel = {1, 2};
    t.nodes = {{0, 0, 5.0, -1, {1, 2}}, {1, 0, 0.0, 0, {}}, {1, 1, 0.0, 0, {}}};
    return t;
}

inline std::string radiusFileBytes(std::int32_t r, std::int32_t numNodes, const std::vector<float>& coefficients) {
    std::string out;
    put(out, r);
    put(out, numNodes);
    for (float c : coefficients)
        put(out, c);
    return out;
}

// A comb of `points` levels: one spine node and one leaf per level below the
// root, so the depth grows with the points. The spine stays on point 0 as
// its parent's first child or, reversed, moves to a new point at every
// level as the last child (a first child shares its parent's point).
inline Tree combTree(int points, bool reversed) {
    Tree t;
    t.numPoints = points;
    t.nodesPerLevel.assign(points, 2);
    t.nodesPerLevel[0] = 1;
    t.nodes.push_back({0, 0, 0.0, -1, {}});
    for (int level = 1; level < points; ++level) {
        const int spine = 2 * level - 1, leaf = 2 * level, parent = level == 1 ? 0 : spine - 2;
        t.nodes[parent].children = reversed ? std::vector<int>{leaf, spine} : std::vector<int>{spine, leaf};
        const int parentPoint = t.nodes[parent].centerPoint;
        t.nodes.push_back({level, reversed ? level : 0, 0.0, parent, {}});
        t.nodes.push_back({level, reversed ? parentPoint : level, 0.0, parent, {}});
    }
    return t;
}

}  // namespace treeFixtures
