#pragma once
// Lower bounds of the distance from a point to groups of triangles, each
// group wrapped in a shell: its box and a flat cylinder across its mean
// normal (the larger of the two distances is the bound). Shells are stored
// eight to a block, field by field, in runs that start on a block (a cell's
// children, a leaf's triangles), so the bounds of a run are computed a whole
// vector register at a time.

#include "mesh/vec3d.h"

#include <vector>

struct Shell {
    Vec3d lo, hi;
    // The cylinder's axis runs through center along normal; it spans low to
    // high along the axis and radius across it.
    Vec3d center, normal;
    double low, high;
    double radius;
    // A shell that bounds nothing: its bound is 0.
    bool unbounded;
};

inline constexpr int kShellsPerBlock = 8;

struct alignas(64) ShellBlock {
    double lo[3][kShellsPerBlock], hi[3][kShellsPerBlock];
    double center[3][kShellsPerBlock], normal[3][kShellsPerBlock];
    double low[kShellsPerBlock], high[kShellsPerBlock], radius[kShellsPerBlock];
    double unbounded[kShellsPerBlock];  // 1 or 0
};

class ShellBlocks {
public:
    // Starts a run: the next shell opens a new block, whose index this is.
    int beginRun();
    void push(const Shell& shell);
    // bounds[s] = squared lower bound of the distance from p to shell s of
    // the run starting at firstBlock, for s < count; bounds must have room
    // for count rounded up to whole blocks (the lanes past count get
    // infinity).
    void squaredLowerBounds(const Vec3d& p, int firstBlock, int count, double* bounds) const;

private:
    std::vector<ShellBlock> blocks_;
    int filled_ = kShellsPerBlock;  // shells in the last block
};
