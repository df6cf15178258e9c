#pragma once
// The plain trilinear lookup that the field benchmarks measure against: box
// test, floor, and the eight corners always read.

#include <cmath>
#include <cstddef>

#include "geometry/fastDistanceField.h"

// outsideValue outside the box [boxMin, boxMax).
inline float plainTrilinear(const FastDistanceField& f, const float p[3], float outsideValue = 0.0f) {
    const int n = f.resolution();
    const std::ptrdiff_t sy = n + 1, sz = std::ptrdiff_t(n + 1) * (n + 1);
    float cell[3];
    int i[3];
    bool outside = false;
    for (int a = 0; a < 3; ++a) {
        const float t = (p[a] - f.boxMin()[a]) * f.inverseExtent()[a] * n;
        outside |= !(t >= 0.0f && t < n);
        i[a] = static_cast<int>(std::floor(t));
        cell[a] = t - i[a];
    }
    if (outside) return outsideValue;
    const float* c = f.values() + i[0] + sy * i[1] + sz * i[2];
    const float fx = cell[0], fy = cell[1], fz = cell[2];
    const float x00 = c[0] + fx * (c[1] - c[0]), x10 = c[sy] + fx * (c[sy + 1] - c[sy]);
    const float x01 = c[sz] + fx * (c[sz + 1] - c[sz]), x11 = c[sz + sy] + fx * (c[sz + sy + 1] - c[sz + sy]);
    const float y0 = x00 + fy * (x10 - x00), y1 = x01 + fy * (x11 - x01);
    return y0 + fz * (y1 - y0);
}
