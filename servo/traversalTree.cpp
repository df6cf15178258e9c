/*
 * Flattens the tree in two passes over its nodes, then fills the point blocks. The first pass
 * stores records and child lists under the source tree's node indices. The second numbers the
 * blocks, and their total sizes the allocation.
 */
#include "servo/traversalTree.h"

#include <algorithm>

#include "geometry/bdTree.h"
#include "servo/contactScene.h"

namespace {

// The traversal evaluates a child unless it is the first child of a node
// below the root.
bool evaluatesItsPoint(const BDTreeNode& parent, int position) { return position != 0 || parent.level == 0; }

}  // namespace

void TraversalTree::build(const ContactScene& scene) {
    const BDTree& tree = *scene.tree;
    nodes.clear();
    children.clear();
    numLevels = tree.numLevels();
    nodes.reserve(tree.nodes().size());
    for (const BDTreeNode& n : tree.nodes()) {
        // firstChild is the length of children before this node's own are appended, so the record
        // is pushed first.
        nodes.push_back({static_cast<float>(n.restRadius), n.centerPoint, n.level, static_cast<int>(children.size()),
                         static_cast<int>(n.children.size()), -1});
        children.insert(children.end(), n.children.begin(), n.children.end());
    }
    // A separate pass, because it writes to the children's records, which must all exist. A root
    // with three children gives them blocks 0 to 2; if the next node also has three, they get -1,
    // 3 and 4.
    int numBlocks = 0;
    for (const BDTreeNode& n : tree.nodes())
        for (int k = 0; k < static_cast<int>(n.children.size()); ++k)
            if (evaluatesItsPoint(n, k)) nodes[n.children[k]].pointBlock = numBlocks++;

    const PaddedModalMatrix& U = *scene.modes;
    const int rows = 3 * U.rowLength();
    // With a row length of 8, rows is 24 and the stride 28: the rest position sits at offsets 24
    // to 26.
    blockStride = rows + 4;
    pointBlocks = allocateAlignedFloats(static_cast<std::size_t>(std::max(numBlocks, 1)) * blockStride);
    for (const TraversalNode& n : nodes) {
        if (n.pointBlock < 0) continue;
        float* b = pointBlocks.get() + static_cast<std::size_t>(n.pointBlock) * blockStride;
        std::copy(U.row(3 * n.centerPoint), U.row(3 * n.centerPoint) + rows, b);
        std::copy(scene.restPositions + 3 * n.centerPoint, scene.restPositions + 3 * n.centerPoint + 3, b + rows);
    }
}
