#pragma once
// The closest triangle to a point among the triangles a range query of the
// octree would return, found by a nearest-first walk instead of testing every
// candidate: cells are visited in order of a lower bound of the distance to
// the triangles below them, and the walk stops once no cell can hold a closer
// triangle. A cell's bound is the larger of the distances to two convex
// shells of its triangles: their box, and a flat cylinder across their mean
// normal (tight for a nearly flat patch, where boxes alone let thousands of
// candidates through for points far from the surface). In a leaf each
// triangle has its own bound (a disc in its plane, in single precision), and
// only the triangles whose bound is not beyond the best distance so far are
// measured. The result is the one the plain search gives (range query, then
// the first candidate of smallest squared distance in list order): ties are
// broken by the position a triangle copy would have in the range-query list.

#include "geometry/shellBounds.h"
#include "geometry/triangleBounds.h"
#include "geometry/triangleOctree.h"

#include <cstdint>
#include <vector>

template <class Triangle>
class ClosestTriangleSearch {
public:
    struct Result {
        const Triangle* triangle = nullptr;  // null when no candidate is below the bound
        ClosestFeature closest{0.0, -1};
    };

    // Per-thread working memory of the walk.
    class Scratch {
        friend class ClosestTriangleSearch;
        std::vector<std::pair<double, int>> stack;  // (bound, node), nearest last
        std::vector<float> bounds;                  // of a node's children
        std::vector<float> entryBounds;             // of a leaf's triangles
        std::vector<std::uint32_t> entriesBelow;    // which of them may be closer than the best
        std::vector<int> candidates;                // those, by position in the leaf
    };

    // The octree must outlive the search. The subtrees of the root's
    // children are prepared on up to `threads` threads; the search is the
    // same for any number.
    explicit ClosestTriangleSearch(const TriangleOctree<Triangle>& octree, int threads = 1);

    // Among the triangles of the leaves whose boxes meet the sphere (p,
    // radius), the closest one whose squared distance is below 2 radius^2.
    // A hint (for instance the answer at a neighbouring point) only speeds
    // the walk up; it does not change the answer.
    Result find(const Vec3d& p, double radius, Scratch& scratch, const Triangle* hint = nullptr) const;
    // True when no leaf with triangles meets the sphere.
    bool rangeIsEmpty(const Vec3d& p, double radius) const;

private:
    // A node's cell box and where its children (consecutive nodes) and its
    // leaf's triangles are: the leaf's own copies, in order, whose ranks
    // (positions among all leaf triangles in range-query order) start at
    // firstEntry. The shells around the triangles below each child,
    // slightly enlarged, are the run of childShells_ at childBlock. A shell
    // around a triangle without an accurate frame bounds nothing (its
    // computed distances may lie below its true ones), so its triangles are
    // always tested. The triangles' own bounds are the run of entryBounds_
    // at entryBlock.
    struct Node {
        Vec3d cellMin, cellMax;
        int firstChild = 0, childCount = 0, childBlock = 0;
        int firstEntry = 0, entryCount = 0, entryBlock = 0;
        const Triangle* triangles = nullptr;
    };

    // What the walk reads, laid out for the whole tree or for a subtree.
    struct Layout {
        explicit Layout(const BoundFrame& frame) : childShells(frame), entryBounds(frame) {}
        std::vector<Node> nodes;
        int entries = 0;  // leaf triangles so far
        ShellBlocks childShells;
        TriangleBoundBlocks entryBounds;
        std::vector<Shell> shells;  // of each node, while it is laid out
    };
    std::vector<const Triangle*> flatten(const OctreeCell<Triangle>& cell, int index, Layout& out,
                                         bool shellNeeded) const;
    // The root's children laid out each on its own, then put where the
    // single walk would have put them.
    void flattenInParts(const OctreeCell<Triangle>& root, Layout& out, int threads) const;
    Shell shellAround(const std::vector<const Triangle*>& triangles) const;
    // The state of one walk: the best squared distance so far (initially
    // 2 radius^2, or a hint's, which an equal distance may match).
    struct Walk {
        Vec3d p;
        BoundQuery query;  // p for the bounds
        double radius2;
        double best;
        bool equalAccepted;
        std::uint32_t bestRank;
        Result result;
    };
    void consider(Walk& walk, const Triangle* triangle, std::uint32_t rank) const;
    // The leaf's triangles that may be closer than the best so far.
    void considerLeaf(Walk& walk, const Node& node, Scratch& scratch) const;

    double margin_ = 0.0;
    BoundFrame frame_;       // of the bounds' blocks
    double farthest_ = 0.0;  // the farthest point stored in them from the origin, in the frame
    std::size_t longestRun_ = kTrianglesPerBlock;  // the most leaf triangles of a node, in whole blocks

    std::vector<Node> nodes_;
    ShellBlocks childShells_;
    TriangleBoundBlocks entryBounds_;
};
