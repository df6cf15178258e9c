#include "servo/traversalTree.h"

#include "geometry/bdTree.h"

void TraversalTree::build(const BDTree& tree) {
    nodes.clear();
    children.clear();
    numLevels = tree.numLevels();
    nodes.reserve(tree.nodes().size());
    for (const BDTreeNode& n : tree.nodes()) {
        nodes.push_back({static_cast<float>(n.restRadius), n.centerPoint, n.level, static_cast<int>(children.size()),
                         static_cast<int>(n.children.size())});
        children.insert(children.end(), n.children.begin(), n.children.end());
    }
}
