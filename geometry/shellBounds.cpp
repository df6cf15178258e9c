/*
 * Packs shells into blocks of eight lanes and computes squared lower distance bounds for a run of
 * blocks. push() converts each shell to the blocks' frame and rounds it outward, so single
 * precision cannot make a shell smaller than it was. Runs begin with beginRun(), and farthest()
 * must be read after the last push or append to size a query's slack.
 */
#include "geometry/shellBounds.h"

#include "io/floatRounding.h"
#include "reduced/vectorDispatch.h"

#include <algorithm>
#include <cmath>

namespace {
// Fixed-width loops without branches, so that each line is one or two vector
// instructions (this file is compiled without errno for sqrt, which would
// stop that).
HAPTICSIM_WIDEST_VECTORS
void boundsOf(const ShellBlock* __restrict blocks, int blockCount, float px, float py, float pz, float slack,
              float* __restrict bounds) {
    for (int b = 0; b < blockCount; ++b) {
        const ShellBlock& c = blocks[b];
        float* out = bounds + b * kShellsPerBlock;
        for (int e = 0; e < kShellsPerBlock; ++e) {
            // The gap along one axis, 0 inside the box. With lo 2, hi 5, px 1 and slack 0.25 it is
            // max(1, -4) - 0.25 = 0.75.
            const float bx = std::max(std::max(c.lo[0][e] - px, px - c.hi[0][e]) - slack, 0.0f);
            const float by = std::max(std::max(c.lo[1][e] - py, py - c.hi[1][e]) - slack, 0.0f);
            const float bz = std::max(std::max(c.lo[2][e] - pz, pz - c.hi[2][e]) - slack, 0.0f);
            const float box = bx * bx + by * by + bz * bz;
            const float ox = px - c.center[0][e], oy = py - c.center[1][e], oz = pz - c.center[2][e];
            // Splits the offset from the center into its length along the normal and the remainder
            // across it, which relies on a unit normal.
            const float along = c.normal[0][e] * ox + c.normal[1][e] * oy + c.normal[2][e] * oz;
            const float lx = ox - along * c.normal[0][e], ly = oy - along * c.normal[1][e],
                        lz = oz - along * c.normal[2][e];
            const float slab = std::max(std::max(along - c.high[e], c.low[e] - along) - slack, 0.0f);
            const float across = std::max(std::sqrt(lx * lx + ly * ly + lz * lz) - c.radius[e] - slack, 0.0f);
            const float cylinder = slab * slab + across * across;
            // Both are lower bounds, so the larger one is too, and it lets the search skip more.
            out[e] = std::max(box, cylinder) * BoundFrame::kShrink;
        }
    }
}

// A lane without a shell: an empty box, infinitely far from every point.
ShellBlock emptyBlock() {
    // The zeroed center and normal keep the cylinder terms finite, so the infinite box decides the
    // maximum.
    ShellBlock block{};
    for (int a = 0; a < 3; ++a)
        for (int e = 0; e < kShellsPerBlock; ++e) {
            block.lo[a][e] = BoundFrame::kInfinity;
            block.hi[a][e] = -BoundFrame::kInfinity;
        }
    return block;
}
}  // namespace

int ShellBlocks::append(const ShellBlocks& other) {
    const int first = static_cast<int>(blocks_.size());
    blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    farthest_ = std::max(farthest_, other.farthest_);
    filled_ = kShellsPerBlock;
    return first;
}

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
    constexpr float infinity = BoundFrame::kInfinity;
    if (shell.unbounded) {
        // Every distance it measures is 0.
        for (int a = 0; a < 3; ++a) {
            block.lo[a][e] = -infinity;
            block.hi[a][e] = infinity;
        }
        block.low[e] = -infinity;
        block.high[e] = infinity;
        block.radius[e] = infinity;
        // Center and normal stay zero, and farthest_ is left alone so that infinity never enters
        // it.
        return;
    }
    const Vec3d lo = frame_.position(shell.lo), hi = frame_.position(shell.hi), center = frame_.position(shell.center);
    // Rounding the center and normal to float shifts and tilts the stored cylinder slightly, so
    // its spans grow by an amount proportional to the shell's size and its center's distance from
    // the origin.
    const double widening = BoundFrame::kRoundingWidening * (norm(hi - lo) + norm(center));
    for (int a = 0; a < 3; ++a) {
        block.lo[a][e] = floatAtMost(lo[a]);
        block.hi[a][e] = floatAtLeast(hi[a]);
        block.center[a][e] = static_cast<float>(center[a]);
        block.normal[a][e] = static_cast<float>(shell.normal[a]);
    }
    block.low[e] = floatAtMost(frame_.length(shell.low) - widening);
    block.high[e] = floatAtLeast(frame_.length(shell.high) + widening);
    block.radius[e] = floatAtLeast(frame_.length(shell.radius) + widening);
    farthest_ = std::max({farthest_, norm(lo), norm(hi), norm(center)});
}

void ShellBlocks::squaredLowerBounds(const BoundQuery& q, int firstBlock, int count, float* bounds) const {
    // Whole blocks are computed: a count of 9 gives (9 + 7) / 8 = 2 blocks and writes 16 bounds.
    boundsOf(blocks_.data() + firstBlock, (count + kShellsPerBlock - 1) / kShellsPerBlock, q.x, q.y, q.z, q.slack,
             bounds);
}
