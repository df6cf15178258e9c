#pragma once
// A nested point hierarchy over the point shell, for the BD-Tree file: level
// l holds one point per occupied cell of an octree grid of 2^l cells per
// side (the lowest-ranked point of the cell, ranks a fixed shuffle), so each
// level contains the level above; the last level holds every point. A node's
// first child sits on the node's own point; its rest radius is the largest
// distance from its point to any point below it.

#include <string>
#include <vector>

#include "mesh/vec3d.h"

struct TreeNode {
    int level = 0;
    int centerPoint = 0;
    double restRadius = 0.0;
    int parent = -1;
    std::vector<int> children;
};

struct NestedPointTree {
    int numPoints = 0;
    double totalSurfaceArea = 0.0;
    std::vector<int> nodesPerLevel;
    std::vector<TreeNode> nodes;  // level by level, node 0 the root
};

// The same tree whatever the number of threads.
NestedPointTree buildNestedPointTree(const std::vector<Vec3d>& points, double totalSurfaceArea, int threads = 1);

// Writes the tree file (branching factor -1: built from explicit levels).
// An empty string or the reason it failed.
std::string writeTreeFile(const char* path, const NestedPointTree& tree);
