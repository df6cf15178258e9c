#pragma once
// The BD-Tree flattened for the servo: one small record per node and one
// array of all children, so the breadth-first traversal walks contiguous
// memory instead of per-node lists. Built once when the point shell is
// attached; read-only afterwards.

#include <vector>

class BDTree;

struct TraversalNode {
    float restRadius;
    int centerPoint;
    int level;
    int firstChild;  // index into TraversalTree::children
    int numChildren;
};

struct TraversalTree {
    std::vector<TraversalNode> nodes;
    std::vector<int> children;
    int numLevels = 0;

    // Copies the nodes of tree (all of them, in index order).
    void build(const BDTree& tree);
};
