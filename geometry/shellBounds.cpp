#include "geometry/shellBounds.h"

#include "reduced/vectorDispatch.h"

#include <algorithm>
#include <cmath>

namespace {
struct ColumnPointers {
    const double *lo[3], *hi[3], *center[3], *normal[3];
    const double *low, *high, *radius, *unbounded;
};

// One loop without branches, so that it runs as wide as the processor
// allows (this file is compiled without errno for sqrt, which would stop
// that). Bounds only decide what the search may skip, so their rounding
// need not match anything; the shells carry a margin for it.
HAPTICSIM_WIDEST_VECTORS
void boundsOf(const ColumnPointers& c, double px, double py, double pz, int first, int count,
              double* __restrict bounds) {
    for (int s = 0; s < count; ++s) {
        const int e = first + s;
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
        bounds[s] = c.unbounded[e] != 0.0 ? 0.0 : std::max(box, cylinder);
    }
}
}  // namespace

void ShellColumns::push(const Shell& shell) {
    for (int a = 0; a < 3; ++a) {
        lo_[a].push_back(shell.lo[a]);
        hi_[a].push_back(shell.hi[a]);
        center_[a].push_back(shell.center[a]);
        normal_[a].push_back(shell.normal[a]);
    }
    low_.push_back(shell.low);
    high_.push_back(shell.high);
    radius_.push_back(shell.radius);
    unbounded_.push_back(shell.unbounded ? 1.0 : 0.0);
}

void ShellColumns::squaredLowerBounds(const Vec3d& p, int first, int count, double* bounds) const {
    ColumnPointers c{};
    for (int a = 0; a < 3; ++a) {
        c.lo[a] = lo_[a].data();
        c.hi[a] = hi_[a].data();
        c.center[a] = center_[a].data();
        c.normal[a] = normal_[a].data();
    }
    c.low = low_.data();
    c.high = high_.data();
    c.radius = radius_.data();
    c.unbounded = unbounded_.data();
    boundsOf(c, p.x, p.y, p.z, first, count, bounds);
}
