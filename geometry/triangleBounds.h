#pragma once
// Lower bounds of the distances from a point to single triangles, sixteen
// triangles to a block in single precision. Each triangle is wrapped in a
// disc: a point of its plane, its unit normal, a half thickness across the
// plane and a radius within it. A triangle costs 32 bytes here against the
// 128 of a double-precision shell, and a leaf's triangles are the bulk of
// what the closest-triangle search reads for every grid vertex.
//
// Bounds only decide which triangles are measured exactly, so they need
// only stay below the exact distances: see geometry/boundFrame.h.

#include "geometry/boundFrame.h"
#include "mesh/vec3d.h"

#include <cstdint>
#include <vector>

inline constexpr int kTrianglesPerBlock = 16;

struct alignas(64) TriangleBoundBlock {
    float center[3][kTrianglesPerBlock];  // in the frame of the blocks
    float normal[3][kTrianglesPerBlock];
    float halfThickness[kTrianglesPerBlock];  // +infinity: bounds nothing; -infinity: no triangle
    float radius[kTrianglesPerBlock];
};

class TriangleBoundBlocks {
public:
    explicit TriangleBoundBlocks(const BoundFrame& frame) : frame_(frame) {}

    // Appends the blocks of another set in the same frame, whose block b
    // becomes block first + b; returns first. The next shell or triangle
    // opens a new block.
    int append(const TriangleBoundBlocks& other);
    // Starts a run: the next triangle opens a new block, whose index this is.
    int beginRun();
    // A triangle whose computed distances may fall below its true ones is
    // pushed as unbounded: its bound is 0.
    void push(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, bool unbounded);
    // bounds[t] = squared lower bound of the distance from the query point
    // to triangle t of the run starting at firstBlock, for t < count; bounds
    // must have room for count rounded up to whole blocks (the lanes past
    // count get infinity). Bit t % 16 of below[t / 16] is set when bounds[t]
    // may be at most limit: the triangles worth a closer look, found without
    // a branch per triangle. Bounds and limit are in the frame's units; the
    // query's slack must be computed with at least farthest().
    void squaredLowerBounds(const BoundQuery& q, float limit, int firstBlock, int count, float* bounds,
                            std::uint32_t* below) const;
    // The farthest stored centre from the origin, in the frame.
    double farthest() const { return farthest_; }

private:
    BoundFrame frame_;
    double farthest_ = 0.0;
    std::vector<TriangleBoundBlock> blocks_;
    int filled_ = kTrianglesPerBlock;  // triangles in the last block
};
