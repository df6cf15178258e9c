// BD-Tree files: a loaded tree has consistent levels, indices in range and
// finite non-negative radii, every node is reached from the root, and its
// radius-correction file can be written and read back with its node count
// and, per node, the largest distance a direct walk of its subtree finds.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "support/fuzzSupport.h"

namespace {

void checkTree(const BDTree& tree) {
    const int numNodes = static_cast<int>(tree.nodes().size());
    fuzz::require(numNodes >= 1 && tree.numNodes() == numNodes, "a loaded tree has nodes the root does not reach");
    for (const BDTreeNode& node : tree.nodes()) {
        fuzz::require(std::isfinite(node.restRadius) && node.restRadius >= 0.0,
                      "a tree with a non-finite or negative radius was accepted");
        fuzz::require(node.centerPoint >= 0 && node.centerPoint < tree.numPoints(), "a centre point is out of range");
        for (int c : node.children)
            fuzz::require(c > 0 && c < numNodes, "a child index is out of range");
    }
}

// Writes the coefficients of one small mode (when the point count allows)
// and reads them back.
void checkRadiusFile(const BDTree& tree) {
    const int r = tree.numPoints() <= 4096 ? 1 : 0;
    std::vector<double> U(3 * static_cast<std::size_t>(tree.numPoints()) * r);
    for (std::size_t i = 0; i < U.size(); ++i)
        U[i] = 3.0 * std::sin(1.7 * static_cast<double>(i));
    const std::string path = fuzz::scratchPath("tree.radiusCorrection.float");
    // Rows only for a mode: a tree may claim more points than 3 * numPoints fits an int.
    const int numRows = r ? 3 * tree.numPoints() : 0;
    fuzz::require(tree.writeRadiusCoefficients(r ? U.data() : nullptr, numRows, r, path.c_str()) == 0,
                  "the radius-correction file of a loaded tree could not be written");
    BDTreeRadiusCoefficients coefficients;
    try {
        coefficients.load(path.c_str());
    } catch (int) {
        fuzz::finding("the radius-correction file written for a loaded tree does not load");
    }
    fuzz::require(coefficients.numNodes() == tree.numNodes() && coefficients.r() == r,
                  "the radius-correction file does not match its tree");
    if (r == 0) return;
    // The generation searches; a walk of each subtree is the plain answer.
    const std::vector<BDTreeNode>& nodes = tree.nodes();
    std::vector<int> stack;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const double* d = &U[3 * static_cast<std::size_t>(nodes[n].centerPoint)];
        double largest = 0.0;
        stack.assign(1, static_cast<int>(n));
        while (!stack.empty()) {
            const BDTreeNode& m = nodes[stack.back()];
            stack.pop_back();
            stack.insert(stack.end(), m.children.begin(), m.children.end());
            const double* p = &U[3 * static_cast<std::size_t>(m.centerPoint)];
            const double dx = p[0] - d[0], dy = p[1] - d[1], dz = p[2] - d[2];
            largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        fuzz::require(coefficients.coefficients()[n] == static_cast<float>(largest),
                      "a radius coefficient is not the largest distance in its subtree");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    BDTree tree;
    fuzz::startOutputCapture();
    try {
        tree.load(path.c_str());
    } catch (int code) {
        fuzz::require(code == 1 || code == 2, "the tree reader threw an undocumented code");
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused tree file printed no reason");
        return 0;
    }
    checkTree(tree);
    checkRadiusFile(tree);
    return 0;
}
