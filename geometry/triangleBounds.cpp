#include "geometry/triangleBounds.h"

#include "io/floatRounding.h"
#include "reduced/vectorDispatch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
using Lanes = std::int32_t __attribute__((vector_size(kTrianglesPerBlock * sizeof(std::int32_t))));

// Bit e set when bounds[e] <= limit. Bounds are not negative, so their bit
// patterns order as integers do; the lanes are compared and folded in
// vector registers (a loop here would be unrolled into one branch-free but
// scalar test per lane).
inline std::uint32_t lanesAtMost(const float* bounds, std::int32_t limit) {
    Lanes patterns;
    std::memcpy(&patterns, bounds, sizeof patterns);
    const Lanes weights = {1 << 0, 1 << 1, 1 << 2,  1 << 3,  1 << 4,  1 << 5,  1 << 6,  1 << 7,
                           1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14, 1 << 15};
    Lanes bits = (patterns <= limit) & weights;
    bits |= __builtin_shufflevector(bits, bits, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7);
    bits |= __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3);
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0);
    return static_cast<std::uint32_t>(bits[0]);
}

// Fixed-width loops without branches, one or two vector instructions a line
// (the file is compiled without errno for sqrt).
HAPTICSIM_WIDEST_VECTORS
void boundsOf(const TriangleBoundBlock* __restrict blocks, int blockCount, float px, float py, float pz, float slack,
              std::int32_t limit, float* __restrict bounds, std::uint32_t* __restrict below) {
    for (int b = 0; b < blockCount; ++b) {
        const TriangleBoundBlock& c = blocks[b];
        float* out = bounds + b * kTrianglesPerBlock;
        for (int e = 0; e < kTrianglesPerBlock; ++e) {
            const float dx = px - c.center[0][e], dy = py - c.center[1][e], dz = pz - c.center[2][e];
            const float along = c.normal[0][e] * dx + c.normal[1][e] * dy + c.normal[2][e] * dz;
            const float lx = dx - along * c.normal[0][e], ly = dy - along * c.normal[1][e],
                        lz = dz - along * c.normal[2][e];
            const float across = std::sqrt(lx * lx + ly * ly + lz * lz);
            const float off = std::max(std::fabs(along) - c.halfThickness[e] - slack, 0.0f);
            const float beside = std::max(across - c.radius[e] - slack, 0.0f);
            out[e] = (off * off + beside * beside) * BoundFrame::kShrink;
        }
        below[b] = lanesAtMost(out, limit);
    }
}

TriangleBoundBlock emptyBlock() {
    TriangleBoundBlock block{};
    std::fill(std::begin(block.halfThickness), std::end(block.halfThickness), -BoundFrame::kInfinity);
    return block;
}

// The centre of the smallest disc around the triangle: the middle of an
// edge whose disc holds the third vertex (an obtuse or right triangle), or
// else the circumcentre. Any point gives a valid disc; this one keeps the
// radius smallest.
Vec3d discCenter(const Vec3d& a, const Vec3d& b, const Vec3d& c) {
    const Vec3d vertices[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        const Vec3d& u = vertices[k];
        const Vec3d& v = vertices[(k + 1) % 3];
        const Vec3d& w = vertices[(k + 2) % 3];
        const Vec3d middle = 0.5 * (u + v);
        if (norm2(w - middle) <= 0.25 * norm2(v - u)) return middle;
    }
    const Vec3d ab = b - a, ac = c - a, n = cross(ab, ac);
    const Vec3d center = a + (1.0 / (2.0 * norm2(n))) * (norm2(ab) * cross(ac, n) + norm2(ac) * cross(n, ab));
    return hasNaN(center) ? (1.0 / 3.0) * (a + b + c) : center;
}
}  // namespace

int TriangleBoundBlocks::append(const TriangleBoundBlocks& other) {
    const int first = static_cast<int>(blocks_.size());
    blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    farthest_ = std::max(farthest_, other.farthest_);
    filled_ = kTrianglesPerBlock;
    return first;
}

int TriangleBoundBlocks::beginRun() {
    filled_ = kTrianglesPerBlock;
    return static_cast<int>(blocks_.size());
}

void TriangleBoundBlocks::push(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2, bool unbounded) {
    if (filled_ == kTrianglesPerBlock) {
        blocks_.push_back(emptyBlock());
        filled_ = 0;
    }
    TriangleBoundBlock& block = blocks_.back();
    const int e = filled_++;
    const Vec3d normal = normalized(cross(p1 - p0, p2 - p0));
    if (unbounded || hasNaN(normal)) {
        block.halfThickness[e] = BoundFrame::kInfinity;
        block.radius[e] = BoundFrame::kInfinity;
        return;
    }
    // The disc is measured from the centre and normal as stored (rounded to
    // floats), with the normal's own length divided out.
    const Vec3d exactCenter = frame_.position(discCenter(p0, p1, p2));
    Vec3d center, axis;
    for (int a = 0; a < 3; ++a) {
        block.center[a][e] = static_cast<float>(exactCenter[a]);
        block.normal[a][e] = static_cast<float>(normal[a]);
        center[a] = block.center[a][e];
        axis[a] = block.normal[a][e];
    }
    axis = normalized(axis);
    double thickness = 0.0, radius = 0.0;
    for (const Vec3d* v : {&p0, &p1, &p2}) {
        const Vec3d offset = frame_.position(*v) - center;
        const double along = dot(axis, offset);
        thickness = std::max(thickness, std::fabs(along));
        radius = std::max(radius, norm(offset - along * axis));
    }
    block.halfThickness[e] = floatAtLeast(thickness);
    block.radius[e] = floatAtLeast(radius);
    farthest_ = std::max(farthest_, norm(center));
}

void TriangleBoundBlocks::squaredLowerBounds(const BoundQuery& q, float limit, int firstBlock, int count, float* bounds,
                                             std::uint32_t* below) const {
    boundsOf(blocks_.data() + firstBlock, (count + kTrianglesPerBlock - 1) / kTrianglesPerBlock, q.x, q.y, q.z,
             q.slack, std::bit_cast<std::int32_t>(limit), bounds, below);
}
