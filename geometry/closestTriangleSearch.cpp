#include "geometry/closestTriangleSearch.h"

#include <algorithm>
#include <cfloat>

namespace {
// Bounds are enlarged by this fraction of the root box's size and offset, so
// that a lower bound never exceeds a computed squared distance through
// rounding (which would drop a candidate the plain search keeps).
constexpr double kBoundMargin = 1e-7;

void extend(Vec3d& lo, Vec3d& hi, const Vec3d& otherLo, const Vec3d& otherHi) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], otherLo[a]);
        hi[a] = std::max(hi[a], otherHi[a]);
    }
}

bool heapOrder(const std::pair<double, int>& a, const std::pair<double, int>& b) { return a.first > b.first; }
}  // namespace

template <class Triangle>
ClosestTriangleSearch<Triangle>::ClosestTriangleSearch(const TriangleOctree<Triangle>& octree) {
    const BoundingBox& box = octree.root().box;
    double margin = kBoundMargin * (norm(box.bmax() - box.bmin()) + norm(box.center()));
    nodes_.emplace_back();
    flatten(octree.root(), 0, margin);
}

// Depth first in octant order, so entries get their range-query ranks; the
// children of a node are stored next to each other.
template <class Triangle>
void ClosestTriangleSearch<Triangle>::flatten(const OctreeCell<Triangle>& cell, int index, double margin) {
    Node node;
    node.cellMin = cell.box.bmin();
    node.cellMax = cell.box.bmax();
    node.contentMin = {DBL_MAX, DBL_MAX, DBL_MAX};
    node.contentMax = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
    node.firstEntry = static_cast<int>(entries_.size());
    const Vec3d pad{margin, margin, margin};
    for (const Triangle& t : cell.triangles) {
        Entry e{t.vertex(0), t.vertex(0), &t, static_cast<std::uint32_t>(entries_.size())};
        extend(e.lo, e.hi, t.vertex(1), t.vertex(1));
        extend(e.lo, e.hi, t.vertex(2), t.vertex(2));
        e.lo -= pad;
        e.hi += pad;
        extend(node.contentMin, node.contentMax, e.lo, e.hi);
        entries_.push_back(e);
    }
    node.entryCount = static_cast<int>(cell.triangles.size());
    if (cell.triangles.empty()) {
        std::vector<const OctreeCell<Triangle>*> children;
        for (const auto& child : cell.children)
            if (child) children.push_back(child.get());
        node.firstChild = static_cast<int>(nodes_.size());
        node.childCount = static_cast<int>(children.size());
        nodes_.resize(nodes_.size() + children.size());
        for (int c = 0; c < node.childCount; ++c) {
            flatten(*children[c], node.firstChild + c, margin);
            const Node& child = nodes_[node.firstChild + c];
            extend(node.contentMin, node.contentMax, child.contentMin, child.contentMax);
        }
    }
    nodes_[index] = node;
}

template <class Triangle>
void ClosestTriangleSearch<Triangle>::push(Scratch& scratch, const Vec3d& p, int node) const {
    const Node& n = nodes_[node];
    scratch.heap.emplace_back(squaredDistanceToBox(p, n.contentMin, n.contentMax), node);
    std::push_heap(scratch.heap.begin(), scratch.heap.end(), heapOrder);
}

template <class Triangle>
typename ClosestTriangleSearch<Triangle>::Result ClosestTriangleSearch<Triangle>::find(const Vec3d& p, double radius,
                                                                                      Scratch& scratch) const {
    const double radius2 = radius * radius;
    double best = 2 * radius2;
    std::uint32_t bestRank = 0;
    Result result;
    scratch.heap.clear();
    // Cells are entered under the range query's own test, so the candidates
    // are exactly the range query's.
    if (squaredDistanceToBox(p, nodes_[0].cellMin, nodes_[0].cellMax) <= radius2) push(scratch, p, 0);
    while (!scratch.heap.empty()) {
        std::pop_heap(scratch.heap.begin(), scratch.heap.end(), heapOrder);
        auto [bound, index] = scratch.heap.back();
        scratch.heap.pop_back();
        if (bound > best) break;
        const Node& node = nodes_[index];
        for (int e = node.firstEntry; e < node.firstEntry + node.entryCount; ++e) {
            const Entry& entry = entries_[e];
            if (squaredDistanceToBox(p, entry.lo, entry.hi) > best) continue;
            ClosestFeature c = entry.triangle->closestFeature(p);
            bool earlierTie = c.squaredDistance == best && result.triangle && entry.rank < bestRank;
            if (c.squaredDistance < best || earlierTie) {
                best = c.squaredDistance;
                bestRank = entry.rank;
                result = {entry.triangle, c};
            }
        }
        for (int c = node.firstChild; c < node.firstChild + node.childCount; ++c)
            if (squaredDistanceToBox(p, nodes_[c].cellMin, nodes_[c].cellMax) <= radius2) push(scratch, p, c);
    }
    return result;
}

template <class Triangle>
bool ClosestTriangleSearch<Triangle>::rangeIsEmpty(const Vec3d& p, double radius) const {
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const Node& node = nodes_[stack.back()];
        stack.pop_back();
        if (squaredDistanceToBox(p, node.cellMin, node.cellMax) > radius * radius) continue;
        if (node.entryCount > 0) return false;
        for (int c = node.firstChild; c < node.firstChild + node.childCount; ++c) stack.push_back(c);
    }
    return true;
}

template class ClosestTriangleSearch<CollisionTriangle>;
template class ClosestTriangleSearch<PseudonormalTriangle>;
