#pragma once
// The bounded-deformation sphere tree over the point shell: every node is a
// sphere centred on one point-shell point, the first child of a node is
// centred on the node's own point, and nodes are stored level by level
// (node 0 is the root). Read-only after loading.

#include <vector>

struct BDTreeNode {
    double restRadius = 0.0;
    int centerPoint = 0;
    std::vector<int> children;
    int parent = -1;
    double auxiliary1 = 0.0;  // written by the tree builder, unused here
    double auxiliary2 = 0.0;
    int level = 0;
};

class BDTree {
public:
    // Reads the tree file and prints the load report. Throws 1 when the file
    // cannot be opened and 2 when it is truncated or describes no valid tree
    // (indices out of range, levels that disagree with the counts, a child
    // whose parent is another node); the tree is unchanged then.
    void load(const char* path);

    // Writes the radius-correction file: per node and mode, the largest
    // distance between the mode's displacement of the node's centre and of
    // any centre in its subtree. U is column-major, numRows x r, with
    // numRows = 3 * numPoints (r = 0 and a null U for a rigid object).
    // Returns 0; 1 when U has the wrong size or the file cannot be written.
    int writeRadiusCoefficients(const double* U, int numRows, int r, const char* path) const;

    int numPoints() const { return numPoints_; }
    int numLevels() const { return numLevels_; }
    int branchingFactor() const { return branchingFactor_; }
    double totalSurfaceArea() const { return totalSurfaceArea_; }
    const std::vector<int>& nodesPerLevel() const { return nodesPerLevel_; }
    const std::vector<int>& levelStart() const { return levelStart_; }
    const std::vector<BDTreeNode>& nodes() const { return nodes_; }
    const BDTreeNode& node(int n) const { return nodes_[n]; }
    // Nodes reached by a depth-first walk from the root.
    int numNodes() const { return numNodes_; }

private:
    int numPoints_ = 0;
    int numLevels_ = 0;
    int branchingFactor_ = 0;
    double totalSurfaceArea_ = 0.0;
    std::vector<int> nodesPerLevel_;
    std::vector<int> levelStart_;
    std::vector<BDTreeNode> nodes_;
    int numNodes_ = 0;
};
