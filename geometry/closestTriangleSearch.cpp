#include "geometry/closestTriangleSearch.h"

#include "io/blockParallel.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <functional>

namespace {
// Bounds are lowered by this fraction of the root box's size and offset, so
// that a lower bound never exceeds a computed squared distance through
// rounding (which would drop a candidate the plain search keeps).
constexpr double kBoundMargin = 1e-7;

void extend(Vec3d& lo, Vec3d& hi, const Vec3d& otherLo, const Vec3d& otherHi) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], otherLo[a]);
        hi[a] = std::max(hi[a], otherHi[a]);
    }
}

// A hint counts only when its squared distance is this far inside the
// sphere, clear of any rounding in the cell tests.
constexpr double kHintMargin = 1.0 - 1e-9;

double boundMargin(const BoundingBox& box) {
    return kBoundMargin * (norm(box.bmax() - box.bmin()) + norm(box.center()));
}
}  // namespace

template <class Triangle>
ClosestTriangleSearch<Triangle>::ClosestTriangleSearch(const TriangleOctree<Triangle>& octree, int threads)
    : margin_(boundMargin(octree.root().box)),
      frame_(octree.root().box.center(), norm(octree.root().box.bmax() - octree.root().box.bmin())),
      childShells_(frame_),
      entryBounds_(frame_) {
    Layout layout(frame_);
    if (threads > 1 && !octree.root().isLeaf()) {
        flattenInParts(octree.root(), layout, threads);
    } else {
        layout.nodes.emplace_back();
        layout.shells.resize(1);
        flatten(octree.root(), 0, layout, false);  // the root is always entered: it needs no shell
    }
    nodes_ = std::move(layout.nodes);
    childShells_ = std::move(layout.childShells);
    entryBounds_ = std::move(layout.entryBounds);
    farthest_ = std::max(childShells_.farthest(), entryBounds_.farthest());
    for (const Node& node : nodes_)
        longestRun_ = std::max(longestRun_, static_cast<std::size_t>(node.entryCount + kTrianglesPerBlock - 1) /
                                                kTrianglesPerBlock * kTrianglesPerBlock);
}

// Any unit normal gives a valid cylinder, since its extent is taken over the
// vertices themselves; the mean normal makes it thin for flat patches.
template <class Triangle>
Shell ClosestTriangleSearch<Triangle>::shellAround(
    const std::vector<const Triangle*>& triangles) const {
    Shell shell{{DBL_MAX, DBL_MAX, DBL_MAX}, {-DBL_MAX, -DBL_MAX, -DBL_MAX}, {}, {}, DBL_MAX, -DBL_MAX, 0.0, false};
    Vec3d normalSum;
    for (const Triangle* t : triangles) {
        Vec3d areaNormal = cross(t->vertex(1) - t->vertex(0), t->vertex(2) - t->vertex(0));
        if (!hasNaN(areaNormal)) normalSum += areaNormal;
        for (int v = 0; v < 3; ++v) extend(shell.lo, shell.hi, t->vertex(v), t->vertex(v));
    }
    shell.center = 0.5 * (shell.lo + shell.hi);
    shell.normal = normalized(normalSum);
    if (hasNaN(shell.normal)) shell.normal = {1, 0, 0};
    for (const Triangle* t : triangles) {
        for (int v = 0; v < 3; ++v) {
            Vec3d offset = t->vertex(v) - shell.center;
            double along = dot(shell.normal, offset);
            shell.low = std::min(shell.low, along);
            shell.high = std::max(shell.high, along);
            shell.radius = std::max(shell.radius, norm(offset - along * shell.normal));
        }
    }
    return shell;
}

// Depth first in octant order, so entries get their range-query ranks; the
// children of a node are stored next to each other. Returns the triangles
// below the cell.
template <class Triangle>
std::vector<const Triangle*> ClosestTriangleSearch<Triangle>::flatten(const OctreeCell<Triangle>& cell, int index,
                                                                     Layout& out, bool shellNeeded) const {
    Node node;
    node.cellMin = cell.box.bmin();
    node.cellMax = cell.box.bmax();
    node.firstEntry = out.entries;
    node.entryCount = static_cast<int>(cell.triangles.size());
    node.triangles = cell.triangles.data();
    out.entries += node.entryCount;
    node.entryBlock = out.entryBounds.beginRun();
    std::vector<const Triangle*> below;
    bool unbounded = false;
    for (const Triangle& t : cell.triangles) {
        const bool accurate = t.hasAccurateFrame();
        unbounded = unbounded || !accurate;
        out.entryBounds.push(t.vertex(0), t.vertex(1), t.vertex(2), !accurate);
        below.push_back(&t);
    }
    if (cell.triangles.empty()) {
        std::vector<const OctreeCell<Triangle>*> children;
        for (const auto& child : cell.children)
            if (child) children.push_back(child.get());
        node.firstChild = static_cast<int>(out.nodes.size());
        node.childCount = static_cast<int>(children.size());
        out.nodes.resize(out.nodes.size() + children.size());
        out.shells.resize(out.nodes.size());
        for (int c = 0; c < node.childCount; ++c) {
            std::vector<const Triangle*> childTriangles = flatten(*children[c], node.firstChild + c, out, true);
            below.insert(below.end(), childTriangles.begin(), childTriangles.end());
            unbounded = unbounded || out.shells[node.firstChild + c].unbounded;
        }
        node.childBlock = out.childShells.beginRun();
        for (int c = 0; c < node.childCount; ++c) out.childShells.push(out.shells[node.firstChild + c]);
    }
    if (shellNeeded) {
        out.shells[index] = shellAround(below);
        out.shells[index].unbounded = unbounded;
    }
    out.nodes[index] = node;
    return below;
}

// The single walk stores the root, its children, then each child's
// descendants, entries and blocks in turn, and the root's run of child shells
// last: each part's are appended in that order, their indices moved on.
template <class Triangle>
void ClosestTriangleSearch<Triangle>::flattenInParts(const OctreeCell<Triangle>& root, Layout& out,
                                                     int threads) const {
    std::vector<const OctreeCell<Triangle>*> children;
    for (const auto& child : root.children)
        if (child) children.push_back(child.get());
    const int count = static_cast<int>(children.size());
    std::vector<Layout> parts(count, Layout(frame_));
    forEachBlock(count, threads, [&](int c, int) {
        parts[c].nodes.emplace_back();
        parts[c].shells.resize(1);
        flatten(*children[c], 0, parts[c], true);
    });
    Node top;
    top.cellMin = root.box.bmin();
    top.cellMax = root.box.bmax();
    top.entryBlock = out.entryBounds.beginRun();
    top.firstChild = 1;
    top.childCount = count;
    out.nodes.resize(1 + count);
    for (int c = 0; c < count; ++c) {
        const Layout& part = parts[c];
        // Local node j > 0 goes to descendants + j - 1.
        const int descendants = static_cast<int>(out.nodes.size());
        const int entryBase = out.entries;
        const int entryBlockBase = out.entryBounds.append(part.entryBounds);
        const int shellBlockBase = out.childShells.append(part.childShells);
        for (std::size_t j = 0; j < part.nodes.size(); ++j) {
            Node node = part.nodes[j];
            if (node.childCount > 0) node.firstChild += descendants - 1;
            node.firstEntry += entryBase;
            node.entryBlock += entryBlockBase;
            node.childBlock += shellBlockBase;
            if (j == 0)
                out.nodes[1 + c] = node;
            else
                out.nodes.push_back(node);
        }
        out.entries += part.entries;
    }
    top.childBlock = out.childShells.beginRun();
    for (const Layout& part : parts) out.childShells.push(part.shells[0]);
    out.nodes[0] = top;
}

template <class Triangle>
typename ClosestTriangleSearch<Triangle>::Result ClosestTriangleSearch<Triangle>::find(const Vec3d& p, double radius,
                                                                                      Scratch& scratch,
                                                                                      const Triangle* hint) const {
    const double radius2 = radius * radius;
    Walk walk{p, frame_.query(p, farthest_, margin_), radius2, 2 * radius2, false, 0, {}};
    // A hint whose distance is well inside the sphere is itself a candidate
    // (the leaf holding its closest point meets the sphere): its distance
    // bounds the answer from the start. That needs a true distance, which a
    // triangle without an accurate frame may not give, and "well inside"
    // leaves room for the errors the bound margin covers.
    if (hint && hint->hasAccurateFrame() && radius > margin_) {
        double hinted = hint->closestFeature(p).squaredDistance;
        const double inner = radius - margin_;
        if (hinted < inner * inner * kHintMargin && hinted < walk.best) {
            walk.best = hinted;
            walk.equalAccepted = true;
        }
    }
    if (scratch.bounds.size() < kShellsPerBlock) scratch.bounds.resize(kShellsPerBlock);
    if (scratch.entryBounds.size() < longestRun_) {
        scratch.entryBounds.resize(longestRun_);
        scratch.candidates.resize(longestRun_);
        scratch.entriesBelow.resize(longestRun_ / kTrianglesPerBlock);
    }
    std::vector<std::pair<double, int>>& stack = scratch.stack;
    stack.clear();
    // Cells are entered under the range query's own test, so the candidates
    // are exactly the range query's. The root needs no bound of its own:
    // when every triangle is beyond the best distance, none is taken anyway.
    if (squaredDistanceToBox(p, nodes_[0].cellMin, nodes_[0].cellMax) <= radius2) stack.emplace_back(0.0, 0);
    while (!stack.empty()) {
        auto [bound, index] = stack.back();
        stack.pop_back();
        if (bound > walk.best) continue;
        const Node& node = nodes_[index];
        if (node.entryCount > 0) considerLeaf(walk, node, scratch);
        if (node.childCount == 0) continue;
        // Children nearest first: pushed farthest first.
        float* childBounds = scratch.bounds.data();
        childShells_.squaredLowerBounds(walk.query, node.childBlock, node.childCount, childBounds);
        // Compared in the frame's units first, against the best rounded up:
        // only a child that passes is converted.
        const float limit = frame_.squaredToFrame(walk.best);
        const std::size_t firstPushed = stack.size();
        for (int c = 0; c < node.childCount; ++c) {
            if (!(childBounds[c] <= limit)) continue;
            const Node& child = nodes_[node.firstChild + c];
            const double childBound = frame_.squaredFromFrame(childBounds[c]);
            if (childBound <= walk.best && squaredDistanceToBox(p, child.cellMin, child.cellMax) <= radius2) {
                // Insertion in place keeps the pushed children farthest first.
                std::size_t at = stack.size();
                stack.emplace_back();
                for (; at > firstPushed && stack[at - 1].first < childBound; --at) stack[at] = stack[at - 1];
                stack[at] = {childBound, node.firstChild + c};
            }
        }
    }
    return walk.result;
}

template <class Triangle>
void ClosestTriangleSearch<Triangle>::considerLeaf(Walk& walk, const Node& node, Scratch& scratch) const {
    float* bounds = scratch.entryBounds.data();
    std::uint32_t* below = scratch.entriesBelow.data();
    entryBounds_.squaredLowerBounds(walk.query, frame_.squaredToFrame(walk.best), node.entryBlock, node.entryCount,
                                    bounds, below);
    // The candidates' records are fetched all at once, before the first is
    // measured: each is usually a cache miss, and they then overlap.
    int* candidates = scratch.candidates.data();
    int count = 0;
    for (int b = 0; b * kTrianglesPerBlock < node.entryCount; ++b)
        for (std::uint32_t bits = below[b]; bits != 0; bits &= bits - 1) {
            const int e = b * kTrianglesPerBlock + std::countr_zero(bits);
            candidates[count++] = e;
            node.triangles[e].prefetchClosestFeature();
        }
    // The best distance only shrinks while the leaf is measured.
    for (int k = 0; k < count; ++k) {
        const int e = candidates[k];
        if (frame_.squaredFromFrame(bounds[e]) <= walk.best)
            consider(walk, node.triangles + e, static_cast<std::uint32_t>(node.firstEntry + e));
    }
}

template <class Triangle>
void ClosestTriangleSearch<Triangle>::consider(Walk& walk, const Triangle* triangle, std::uint32_t rank) const {
    ClosestFeature c = triangle->closestFeature(walk.p);
    bool tie = c.squaredDistance == walk.best && (walk.result.triangle ? rank < walk.bestRank : walk.equalAccepted);
    if (c.squaredDistance < walk.best || tie) {
        walk.best = c.squaredDistance;
        walk.bestRank = rank;
        walk.result = {triangle, c};
    }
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
