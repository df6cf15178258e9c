#include "geometry/triangleOctree.h"

#include "geometry/triangleBoxOverlap.h"
#include "io/blockParallel.h"
#include "io/hugePageArena.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <type_traits>

namespace {
constexpr int kShownOverflowWarnings = 5;
// A split below the root that would make this many references per triangle
// of the cell is not worth its cells (see buildCell).
constexpr std::size_t kMaxReferenceGrowth = 3;
constexpr double kRootBoxScale = 1.05;

// Octant o takes the upper half of the x, y, z range where bit 0, 1, 2 is set.
BoundingBox octantBox(const BoundingBox& box, int o) {
    Vec3d lo, hi;
    for (int a = 0; a < 3; ++a) {
        bool upper = (o >> a) & 1;
        lo[a] = upper ? box.center()[a] : box.bmin()[a];
        hi[a] = upper ? box.bmax()[a] : box.center()[a];
    }
    return BoundingBox(lo, hi);
}
}  // namespace

template <class Triangle>
int TriangleOctree<Triangle>::overflowWarnings_ = 0;
template <class Triangle>
int TriangleOctree<Triangle>::largestOverflow_ = 0;

template <class Triangle>
bool OctreeCell<Triangle>::isLeaf() const {
    return std::none_of(std::begin(children), std::end(children), [](const auto& c) { return c != nullptr; });
}

template <class Triangle>
TriangleOctree<Triangle>::TriangleOctree(PolygonMesh copy, int maxTrianglesPerCell, int maxDepth,
                                         int warningMode, int threads)
    : copies_(std::make_unique<HugePageArena>()),
      maxTrianglesPerCell_(maxTrianglesPerCell),
      maxDepth_(maxDepth),
      warningMode_(warningMode) {
    std::cout << "Checking if mesh is triangular... ";
    if (copy.isTriangular()) {
        std::cout << "yes";
    } else {
        std::cout << "mesh was not triangular: triangulating... ";
        copy.triangulate();
        std::cout << "done";
    }
    std::cout << std::endl;
    HugePageArena listMemory;  // freed with the list at the end
    TriangleList triangles = collectTriangles(copy, &listMemory);
    numTriangles_ = static_cast<int>(triangles.size());
    std::cout << "Total number of triangles is: " << numTriangles_ << std::endl;

    root_ = std::make_unique<OctreeCell<Triangle>>(copies_.get());
    root_->box = rootBox(copy, triangles);
    root_->depth = 0;
    root_->maxDepth = maxDepth;
    if (warningMode_ == 1) overflowWarnings_ = largestOverflow_ = 0;
    std::vector<int> all(triangles.size());
    for (int t = 0; t < numTriangles_; ++t) all[t] = t;
    std::vector<int> overflows;
    buildCell(*root_, triangles, all, overflows, std::max(threads, 1));
    for (int count : overflows) noteDepthOverflow(count);
    if (warningMode_ == 1)
        std::printf("Total number of cells with more than %d triangles: %d. Max triangles in such cells: %d.\n",
                    maxTrianglesPerCell_, overflowWarnings_, largestOverflow_);
    if constexpr (std::is_same_v<Triangle, PseudonormalTriangle>)
        std::cout << "Octree creation completed successfully." << std::endl;
    std::fflush(stdout);
}

template <class Triangle>
TriangleOctree<Triangle>::~TriangleOctree() = default;

template <class Triangle>
void TriangleOctree<Triangle>::buildCell(OctreeCell<Triangle>& cell, const TriangleList& all,
                                         const std::vector<int>& list, std::vector<int>& overflows,
                                         int threads) const {
    int count = static_cast<int>(list.size());
    if (count > maxTrianglesPerCell_ && cell.depth < maxDepth_) {
        std::vector<int> inside[8];
        forEachBlock(8, threads, [&](int o, int) {
            BoundingBox box = octantBox(cell.box, o);
            for (int t : list)
                if (triangleOverlapsBox(box.center(), box.halfSize(), all[t].vertex(0), all[t].vertex(1),
                                        all[t].vertex(2)))
                    inside[o].push_back(t);
        });
        bool separates = false;
        std::size_t references = 0;
        for (int o = 0; o < 8; ++o) {
            separates = separates || (!inside[o].empty() && inside[o].size() < list.size());
            references += inside[o].size();
        }
        // When every octant a triangle reaches holds all of them (coincident
        // triangles), splitting tells none apart; when the octants hold most
        // of them each (triangles overlapping in a plane, which meets four
        // octants or, on their boundary, eight), it tells few apart. Either
        // way it would copy them into ever more cells down to maxDepth, a
        // number that grows fourfold per level; below the root, such a cell
        // stays a leaf. Triangles small against the cell reach about one
        // octant each, so ordinary meshes split as before.
        const bool multiplies = cell.depth > 0 && references >= kMaxReferenceGrowth * list.size();
        if (separates && !multiplies) {
            std::vector<int> octantOverflows[8];
            forEachBlock(8, threads, [&](int o, int) {
                if (inside[o].empty()) return;
                cell.children[o] = std::make_unique<OctreeCell<Triangle>>(copies_.get());
                OctreeCell<Triangle>& child = *cell.children[o];
                child.box = octantBox(cell.box, o);
                child.depth = cell.depth + 1;
                child.maxDepth = maxDepth_;
                buildCell(child, all, inside[o], octantOverflows[o], 1);
            });
            for (const std::vector<int>& o : octantOverflows) overflows.insert(overflows.end(), o.begin(), o.end());
            return;
        }
    }
    cell.triangles.reserve(list.size());
    for (int t : list) cell.triangles.push_back(all[t]);
    if (cell.depth >= maxDepth_ && count > maxTrianglesPerCell_) overflows.push_back(count);
}

template <class Triangle>
void TriangleOctree<Triangle>::noteDepthOverflow(int count) const {
    const char* format = "Warning: cube max depth (%d) reached with more triangles per cell (%d) than requested (%d)\n";
    if (warningMode_ == 2) std::printf(format, maxDepth_, count, maxTrianglesPerCell_);
    if (warningMode_ != 1) return;
    ++overflowWarnings_;
    if (overflowWarnings_ <= kShownOverflowWarnings) std::printf(format, maxDepth_, count, maxTrianglesPerCell_);
    if (overflowWarnings_ == kShownOverflowWarnings) std::printf("(suppressing further max depth warning messages)\n");
    largestOverflow_ = std::max(largestOverflow_, count);
}

template <class Triangle>
void TriangleOctree<Triangle>::rangeQuery(const Vec3d& center, double radius, std::vector<const Triangle*>& out) const {
    std::vector<const OctreeCell<Triangle>*> stack{root_.get()};
    while (!stack.empty()) {
        const OctreeCell<Triangle>* cell = stack.back();
        stack.pop_back();
        if (squaredDistanceToBox(center, cell->box.bmin(), cell->box.bmax()) > radius * radius) continue;
        if (!cell->triangles.empty()) {
            for (const Triangle& t : cell->triangles) out.push_back(&t);
            continue;
        }
        // Reverse push so that children are visited in octant order.
        for (int o = 7; o >= 0; --o)
            if (cell->children[o]) stack.push_back(cell->children[o].get());
    }
}

// Plain kind: every face of three or more corners as it is.
template <>
TriangleOctree<CollisionTriangle>::TriangleList TriangleOctree<CollisionTriangle>::collectTriangles(
    PolygonMesh& mesh, std::pmr::memory_resource* memory) const {
    TriangleList triangles(memory);
    triangles.reserve(mesh.numFaces());
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            if (f.size() >= 3)  // a face of fewer corners has no surface to store
                triangles.emplace_back(mesh.vertex(f[0].positionIndex), mesh.vertex(f[1].positionIndex),
                                       mesh.vertex(f[2].positionIndex));
    return triangles;
}

template <>
BoundingBox TriangleOctree<CollisionTriangle>::rootBox(const PolygonMesh&, const TriangleList& triangles) const {
    std::cout << "Building the octree data structure... " << std::endl;
    BoundingBox box;
    box.BoundTriangles(triangles);
    box.ScaleAboutCenter(kRootBoxScale);
    return box;
}

template class TriangleOctree<CollisionTriangle>;
template class TriangleOctree<PseudonormalTriangle>;
template struct OctreeCell<CollisionTriangle>;
template struct OctreeCell<PseudonormalTriangle>;
