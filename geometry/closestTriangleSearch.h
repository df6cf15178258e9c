#pragma once
// The closest triangle to a point among the triangles a range query of the
// octree would return, found by a nearest-first walk instead of testing every
// candidate: cells are visited in order of a lower bound of the distance to
// the triangles below them, and the walk stops once no cell can hold a closer
// triangle. The result is the one the plain search gives (range query, then
// the first candidate of smallest squared distance in list order): ties are
// broken by the position a triangle copy would have in the range-query list.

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
        std::vector<std::pair<double, int>> heap;
    };

    // The octree must outlive the search.
    explicit ClosestTriangleSearch(const TriangleOctree<Triangle>& octree);

    // Among the triangles of the leaves whose boxes meet the sphere (p,
    // radius), the closest one whose squared distance is below 2 radius^2.
    Result find(const Vec3d& p, double radius, Scratch& scratch) const;
    // True when no leaf with triangles meets the sphere.
    bool rangeIsEmpty(const Vec3d& p, double radius) const;

private:
    struct Node {
        Vec3d cellMin, cellMax;        // the octree cell's box
        Vec3d contentMin, contentMax;  // bounds of the triangles below, slightly enlarged
        int firstChild = 0, childCount = 0;
        int firstEntry = 0, entryCount = 0;
    };
    struct Entry {
        Vec3d lo, hi;  // bounds of the triangle, slightly enlarged
        const Triangle* triangle;
        std::uint32_t rank;  // position among all leaf triangles in range-query order
    };

    void flatten(const OctreeCell<Triangle>& cell, int index, double margin);
    void push(Scratch& scratch, const Vec3d& p, int node) const;

    std::vector<Node> nodes_;
    std::vector<Entry> entries_;
};
