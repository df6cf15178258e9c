// Loading the BD-Tree file, with its report, refusing files that are cut
// short or whose indices and levels do not make a tree.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>

#include "geometry/bdTree.h"
#include "io/boundedByteReader.h"

namespace {

// Bytes of a node record without its children.
constexpr std::size_t kNodeRecordBytes = 40;

// Thrown by require() below and caught in BDTree::load, which prints the reason and throws 2
// instead. It holds a bare pointer, so a reason has to outlive the unwinding, as the string
// literals passed here do.
struct TreeFileError {
    const char* reason;
};

void require(bool condition, const char* reason) {
    if (!condition)
        throw TreeFileError{reason};
}

// Throws at the end of the file instead of returning a status, so callers can read field after
// field without checks of their own.
template <class T>
T readField(BoundedByteReader& in) {
    T v{};  // the compiler cannot see that a failed read throws
    require(in.read(v), "the file ends early");
    return v;
}

// The order of the reads is the file's layout. The fixed fields take 4 + 4 + 8 + 8 + 8 + 4 + 4 =
// 40 bytes, which kNodeRecordBytes has to match; the child indices follow, 4 bytes each.
BDTreeNode readNode(BoundedByteReader& in) {
    BDTreeNode node;
    node.level = readField<std::int32_t>(in);
    node.centerPoint = readField<std::int32_t>(in);
    node.restRadius = readField<double>(in);
    node.auxiliary1 = readField<double>(in);
    node.auxiliary2 = readField<double>(in);
    node.parent = readField<std::int32_t>(in);
    const std::int32_t k = readField<std::int32_t>(in);
    // Checked before the resize, so a corrupt count cannot ask for more memory than the file could
    // fill. The product is taken in 64 bits: in 32, a count of 2^30 would wrap to 0 and pass.
    require(k >= 0 && static_cast<std::uint64_t>(k) * 4 <= in.remaining(), "a child count is out of range");
    node.children.resize(k);
    for (int& c : node.children)
        c = readField<std::int32_t>(in);
    return node;
}

// Levels match the counts, indices are in range, and parent and child links
// agree, so the nodes form one tree whose levels grow by one per step down.
void validate(const std::vector<BDTreeNode>& nodes, const std::vector<int>& levelStart,
              const std::vector<int>& nodesPerLevel, int numPoints) {
    const int numNodes = static_cast<int>(nodes.size());
    const int numLevels = static_cast<int>(levelStart.size());
    // How often each node is listed as a child, over all child lists.
    std::vector<int> timesChild(numNodes, 0);
    for (int n = 0; n < numNodes; ++n) {
        const BDTreeNode& node = nodes[n];
        // The level's range is tested first because it indexes both vectors. With counts 1, 4, 16
        // the starts are 0, 1, 5, so level 1 may hold only nodes 1 to 4.
        require(node.level >= 0 && node.level < numLevels && n >= levelStart[node.level] &&
                    n < levelStart[node.level] + nodesPerLevel[node.level],
                "a node's level disagrees with the level counts");
        require(node.centerPoint >= 0 && node.centerPoint < numPoints, "a centre point is out of range");
        // The traversal compares distances with the radius: a not-a-number
        // or negative one would never report contact.
        require(std::isfinite(node.restRadius) && node.restRadius >= 0.0, "a radius is not a finite non-negative number");
        require(n == 0 ? node.parent == -1 : node.parent >= 0 && node.parent < numNodes,
                "a parent index is out of range");
        for (std::size_t c = 0; c < node.children.size(); ++c) {
            const int child = node.children[c];
            require(child >= 0 && child < numNodes, "a child index is out of range");
            require(nodes[child].parent == n && nodes[child].level == node.level + 1,
                    "a child's parent or level disagrees with its parent");
            // writeRadiusCoefficients carries the first child's maximum over to its parent
            // unchanged, which is right only when both share a centre.
            require(c > 0 || nodes[child].centerPoint == node.centerPoint,
                    "a first child is not centred on its parent's point");
            ++timesChild[child];
        }
    }
    // The link checks above miss a child listed twice by its own parent (count 2) and a node its
    // parent never lists (count 0). The root is left out: its parent is -1, so no list can name
    // it.
    for (int n = 1; n < numNodes; ++n)
        require(timesChild[n] == 1, "a node is not the child of exactly one parent");
}

// Needs validated nodes: it keeps no visited marks, so a cycle would never end. In a valid tree
// the result equals the number of nodes.
int countDepthFirst(const std::vector<BDTreeNode>& nodes) {
    int visits = 0;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        ++visits;
        const std::vector<int>& children = nodes[n].children;
        // Pushed in reverse, so the first child is popped first.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return visits;
}

}  // namespace

void BDTree::load(const char* path) {
    std::cout << "Loading tree from " << path << " ." << std::endl;
    BoundedByteReader in;
    if (!in.open(path)) {
        std::cout << "Error: could not open the input file " << path << std::endl;
        throw 1;
    }
    // Everything is read into locals, and the members are assigned only after validate(), so a
    // refused file leaves the tree as it was.
    try {
        const int numPoints = readField<std::int32_t>(in);
        std::cout << "Number of vertices: " << numPoints << std::endl;
        const int numLevels = readField<std::int32_t>(in);
        const int branchingFactor = readField<std::int32_t>(in);
        std::cout << "Number of levels: " << numLevels << std::endl;
        if (branchingFactor < 0)
            std::cout << "Branching factor was: not used (tree was built using the levels directly)." << std::endl;
        else
            std::cout << "Branching factor was: " << branchingFactor << std::endl;
        const double totalSurfaceArea = readField<double>(in);
        std::cout << "Total surface area is: " << totalSurfaceArea << std::endl;

        require(numPoints >= 0, "the number of points is negative");
        // Bounds the two allocations below by what the file can still hold.
        require(numLevels >= 1 && static_cast<std::uint64_t>(numLevels) * 4 <= in.remaining(),
                "the number of levels is out of range");
        std::vector<int> nodesPerLevel(numLevels), levelStart(numLevels);
        std::int64_t total = 0;
        for (int l = 0; l < numLevels; ++l) {
            nodesPerLevel[l] = readField<std::int32_t>(in);
            std::cout << nodesPerLevel[l] << " ";
        }
        std::cout << std::endl;
        for (int l = 0; l < numLevels; ++l) {
            require(nodesPerLevel[l] >= 0, "a level count is negative");
            // The cast cannot overflow, since the previous pass kept the total within INT32_MAX.
            levelStart[l] = static_cast<int>(total);
            total += nodesPerLevel[l];
            require(total <= INT32_MAX, "the level counts are too large");
        }

        const int numNodes = readField<std::int32_t>(in);
        std::cout << "Number of tree nodes is: " << numNodes << std::endl;
        // At least one node is required because validation and the depth-first walk both start
        // from node 0.
        require(numNodes >= 1 && numNodes == total, "the node count disagrees with the level counts");
        // A lower bound that counts no children, tested before reserve(): 21 nodes need at least
        // 840 bytes.
        require(static_cast<std::uint64_t>(numNodes) * kNodeRecordBytes <= in.remaining(), "the file ends early");
        std::vector<BDTreeNode> nodes;
        nodes.reserve(numNodes);
        for (int n = 0; n < numNodes; ++n)
            nodes.push_back(readNode(in));
        require(in.remaining() == 0, "bytes follow the last node");
        // Waits until all nodes are read, since a parent's checks look at children stored after
        // it.
        validate(nodes, levelStart, nodesPerLevel, numPoints);

        std::cout << "Tree level starting 0-indices: ";
        for (int s : levelStart)
            std::cout << s << " ";
        std::cout << std::endl;

        numPoints_ = numPoints;
        numLevels_ = numLevels;
        branchingFactor_ = branchingFactor;
        totalSurfaceArea_ = totalSurfaceArea;
        nodesPerLevel_ = std::move(nodesPerLevel);
        levelStart_ = std::move(levelStart);
        nodes_ = std::move(nodes);
        // Walks the member, as the local vector has just been moved from.
        numNodes_ = countDepthFirst(nodes_);
    } catch (const TreeFileError& e) {
        std::cout << "Error: the tree file " << path << " is not a valid tree: " << e.reason << "." << std::endl;
        throw 2;
    }
}
