#include "geometry/shellBounds.h"

#include "reduced/vectorDispatch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Fixed-width loops without branches, so that each line is one or two vector
// instructions (this file is compiled without errno for sqrt, which would
// stop that). Bounds only decide what the search may skip, so their rounding
// need not match anything; the shells carry a margin for it.
HAPTICSIM_WIDEST_VECTORS
void boundsOf(const ShellBlock* __restrict blocks, int blockCount, double px, double py, double pz,
              double* __restrict bounds) {
    for (int b = 0; b < blockCount; ++b) {
        const ShellBlock& c = blocks[b];
        double* out = bounds + b * kShellsPerBlock;
        for (int e = 0; e < kShellsPerBlock; ++e) {
            const double bx = std::max(std::max(c.lo[0][e] - px, px - c.hi[0][e]), 0.0);
            const double by = std::max(std::max(c.lo[1][e] - py, py - c.hi[1][e]), 0.0);
            const double bz = std::max(std::max(c.lo[2][e] - pz, pz - c.hi[2][e]), 0.0);
            const double box = bx * bx + by * by + bz * bz;
            const double ox = px - c.center[0][e], oy = py - c.center[1][e], oz = pz - c.center[2][e];
            const double along = c.normal[0][e] * ox + c.normal[1][e] * oy + c.normal[2][e] * oz;
            const double slab = std::max(std::max(along - c.high[e], c.low[e] - along), 0.0);
            const double across =
                std::max(std::sqrt(std::max(ox * ox + oy * oy + oz * oz - along * along, 0.0)) - c.radius[e], 0.0);
            const double cylinder = slab * slab + across * across;
            out[e] = c.unbounded[e] != 0.0 ? 0.0 : std::max(box, cylinder);
        }
    }
}

// A lane without a shell: an empty box, infinitely far from every point.
ShellBlock emptyBlock() {
    ShellBlock block{};
    const double infinity = std::numeric_limits<double>::infinity();
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < kShellsPerBlock; ++e) {
            block.lo[a][e] = infinity;
            block.hi[a][e] = -infinity;
        }
    return block;
}
}  // namespace

int ShellBlocks::beginRun() {
    filled_ = kShellsPerBlock;
    return static_cast<int>(blocks_.size());
}

void ShellBlocks::push(const Shell& shell) {
    if (filled_ == kShellsPerBlock) {
        blocks_.push_back(emptyBlock());
        filled_ = 0;
    }
    ShellBlock& block = blocks_.back();
    const int e = filled_++;
    for (int a = 0; a < 3; ++a) {
        block.lo[a][e] = shell.lo[a];
        block.hi[a][e] = shell.hi[a];
        block.center[a][e] = shell.center[a];
        block.normal[a][e] = shell.normal[a];
    }
    block.low[e] = shell.low;
    block.high[e] = shell.high;
    block.radius[e] = shell.radius;
    block.unbounded[e] = shell.unbounded ? 1.0 : 0.0;
}

void ShellBlocks::squaredLowerBounds(const Vec3d& p, int firstBlock, int count, double* bounds) const {
    boundsOf(blocks_.data() + firstBlock, (count + kShellsPerBlock - 1) / kShellsPerBlock, p.x, p.y, p.z, bounds);
}
