#pragma once
// Lower bounds of the distance from a point to groups of triangles, each
// group wrapped in a shell: its box and a flat cylinder across its mean
// normal (the larger of the two distances is the bound). Shells are stored
// eight to a block in single precision, field by field, in runs that start
// on a block (a cell's children), so the bounds of a run are computed a
// whole vector register at a time, and a block is 480 bytes.
//
// Bounds only decide what the search may skip, so they need only stay below
// the exact distances: see geometry/boundFrame.h.

#include "geometry/boundFrame.h"
#include "mesh/vec3d.h"

#include <vector>

struct Shell {
    Vec3d lo, hi;
    // The cylinder's axis runs through center along normal (a unit vector);
    // it spans low to high along the axis and radius across it.
    Vec3d center, normal;
    double low, high;
    double radius;
    // A shell that bounds nothing: its bound is 0.
    bool unbounded;
};

inline constexpr int kShellsPerBlock = 8;

struct alignas(32) ShellBlock {
    // In the frame of the blocks.
    float lo[3][kShellsPerBlock], hi[3][kShellsPerBlock];
    float center[3][kShellsPerBlock], normal[3][kShellsPerBlock];
    float low[kShellsPerBlock], high[kShellsPerBlock], radius[kShellsPerBlock];
};

class ShellBlocks {
public:
    explicit ShellBlocks(const BoundFrame& frame) : frame_(frame) {}

    // Appends the blocks of another set in the same frame, whose block b
    // becomes block first + b; returns first. The next shell or triangle
    // opens a new block.
    int append(const ShellBlocks& other);
    // Starts a run: the next shell opens a new block, whose index this is.
    int beginRun();
    void push(const Shell& shell);
    // bounds[s] = squared lower bound of the distance from the query point
    // to shell s of the run starting at firstBlock, for s < count; bounds
    // must have room for count rounded up to whole blocks (the lanes past
    // count get infinity). The query's slack must be computed with at least
    // farthest().
    void squaredLowerBounds(const BoundQuery& q, int firstBlock, int count, float* bounds) const;
    // The farthest stored corner or centre from the origin, in the frame.
    double farthest() const { return farthest_; }

private:
    BoundFrame frame_;
    double farthest_ = 0.0;
    std::vector<ShellBlock> blocks_;
    int filled_ = kShellsPerBlock;  // shells in the last block
};
