#pragma once
// The BD-Tree and the point shell laid out for the servo: one small record
// per node, one array of all children, and the data of every point the
// traversal evaluates (its modal rows and rest position) in one block per
// evaluating node, in breadth-first order. The walk then reads memory in
// the order it is stored instead of chasing per-node lists and scattered
// rows. Built once when the point shell is attached; read-only afterwards.

#include <vector>

#include "servo/alignedFloats.h"

struct ContactScene;

struct TraversalNode {
    float restRadius;
    int centerPoint;
    int level;
    int firstChild;  // index into TraversalTree::children
    int numChildren;
    // The block of the node's point, or -1 for a first child below the
    // root, which takes its parent's distance and evaluates nothing.
    int pointBlock;
};

struct TraversalTree {
    std::vector<TraversalNode> nodes;
    std::vector<int> children;
    int numLevels = 0;
    // Per evaluating node: the point's three modal rows (PaddedModalMatrix
    // layout), then its rest position and one float of padding.
    AlignedFloats pointBlocks;
    int blockStride = 0;  // floats

    // From scene.tree, scene.modes and scene.restPositions.
    void build(const ContactScene& scene);

    const float* block(int b) const { return pointBlocks.get() + static_cast<std::size_t>(b) * blockStride; }
};
