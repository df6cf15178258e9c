#pragma once
// An adaptive octree over copies of a mesh's triangles: a cell holding more
// than maxTrianglesPerCell triangles is split into its eight octants (down
// to maxDepth, and only when some octant holds fewer of them than the cell),
// a triangle is stored in every leaf whose box it overlaps,
// and a range query returns the triangles of the leaves a sphere touches.
//
// Two kinds exist: over CollisionTriangle (for unsigned distances) and over
// PseudonormalTriangle (for signed ones; the construction also drops faces
// of zero area and computes the pseudonormals).

#include "geometry/collisionTriangle.h"
#include "geometry/pseudonormalTriangle.h"
#include "mesh/boundingBox.h"
#include "mesh/polygonMesh.h"

#include <memory>
#include <memory_resource>
#include <vector>

class HugePageArena;

template <class Triangle>
struct OctreeCell {
    // The triangle copies are made in `memory`, which must outlive the cell.
    explicit OctreeCell(std::pmr::memory_resource* memory = std::pmr::get_default_resource()) : triangles(memory) {}

    BoundingBox box;
    std::unique_ptr<OctreeCell> children[8];  // null for an empty octant
    int depth = 0;
    int maxDepth = 0;
    std::pmr::vector<Triangle> triangles;  // non-empty only in leaves

    bool isLeaf() const;
};

template <class Triangle>
class TriangleOctree {
public:
    // warningMode: 2 prints every max-depth warning, 1 at most five and a
    // summary line, any other value none. The root's octants are built on
    // up to `threads` threads; the octree and the output are the same for
    // any number. The octree works on its own copy of the mesh: a caller
    // done with its mesh may move it in.
    TriangleOctree(PolygonMesh mesh, int maxTrianglesPerCell, int maxDepth, int warningMode, int threads = 1);
    ~TriangleOctree();

    const OctreeCell<Triangle>& root() const { return *root_; }
    int numTriangles() const { return numTriangles_; }
    int maxTrianglesPerCell() const { return maxTrianglesPerCell_; }
    int maxDepth() const { return maxDepth_; }

    // Appends every triangle of every leaf whose box meets the sphere
    // (duplicates possible; the caller clears the list).
    void rangeQuery(const Vec3d& center, double radius, std::vector<const Triangle*>& out) const;

    // The temporary list of all triangles, in memory of its own.
    using TriangleList = std::pmr::vector<Triangle>;

private:
    TriangleList collectTriangles(PolygonMesh& mesh, std::pmr::memory_resource* memory) const;
    BoundingBox rootBox(const PolygonMesh& mesh, const TriangleList& triangles) const;
    // Appends the triangle counts of the leaves past maxDepth's limit to
    // overflows, in depth-first order, for the warnings.
    void buildCell(OctreeCell<Triangle>& cell, const TriangleList& all, const std::vector<int>& list,
                   std::vector<int>& overflows, int threads) const;
    void noteDepthOverflow(int count) const;

    // Holds the cells' triangle copies: declared before the cells, so that
    // it goes after them.
    std::unique_ptr<HugePageArena> copies_;
    std::unique_ptr<OctreeCell<Triangle>> root_;
    int maxTrianglesPerCell_;
    int maxDepth_;
    int warningMode_;
    int numTriangles_ = 0;

    // Max-depth overflow counters, shared by the octrees of one kind.
    static int overflowWarnings_;
    static int largestOverflow_;
};

// What differs between the kinds: which triangles are stored and the root box.
template <>
TriangleOctree<CollisionTriangle>::TriangleList TriangleOctree<CollisionTriangle>::collectTriangles(
    PolygonMesh& mesh, std::pmr::memory_resource* memory) const;
template <>
BoundingBox TriangleOctree<CollisionTriangle>::rootBox(const PolygonMesh& mesh, const TriangleList& triangles) const;
template <>
TriangleOctree<PseudonormalTriangle>::TriangleList TriangleOctree<PseudonormalTriangle>::collectTriangles(
    PolygonMesh& mesh, std::pmr::memory_resource* memory) const;
template <>
BoundingBox TriangleOctree<PseudonormalTriangle>::rootBox(const PolygonMesh& mesh, const TriangleList& triangles) const;

using CollisionOctree = TriangleOctree<CollisionTriangle>;
using PseudonormalOctree = TriangleOctree<PseudonormalTriangle>;

// Squared distance from p to the box (0 inside). Inline: the closest-triangle
// search tests the cells of the children it enters with it.
inline double squaredDistanceToBox(const Vec3d& p, const Vec3d& boxMin, const Vec3d& boxMax) {
    double sum = 0;
    for (int a = 0; a < 3; ++a) {
        if (p[a] < boxMin[a]) sum += (boxMin[a] - p[a]) * (boxMin[a] - p[a]);
        if (p[a] > boxMax[a]) sum += (p[a] - boxMax[a]) * (p[a] - boxMax[a]);
    }
    return sum;
}
