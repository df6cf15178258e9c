#pragma once
// A 256^3 signed distance field of a sphere, built in memory, and query
// points near its surface or far from it, for the geometry benchmarks.

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "geometry/distanceGrid.h"

namespace sphereField {

constexpr int kResolution = 256;
constexpr double kHalfSide = 1.0;                             // box [-1, 1]^3
constexpr double kRadius = 0.6;
constexpr double kCell = 2 * kHalfSide / kResolution;

inline const DistanceGrid& grid() {
    static DistanceGrid* g = [] {
        auto* grid = new DistanceGrid;
        const int n = kResolution + 1;
        std::vector<float> v(static_cast<std::size_t>(n) * n * n);
        std::size_t index = 0;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const double x = -kHalfSide + i * kCell, y = -kHalfSide + j * kCell, z = -kHalfSide + k * kCell;
                    v[index++] = static_cast<float>(std::sqrt(x * x + y * y + z * z) - kRadius);
                }
        grid->setField(kResolution, {-kHalfSide, -kHalfSide, -kHalfSide}, {kHalfSide, kHalfSide, kHalfSide},
                       std::move(v));
        return grid;
    }();
    return *g;
}

inline void pushPoint(std::vector<float>& out, double radius, double theta, double phi) {
    out.push_back(static_cast<float>(radius * std::sin(theta) * std::cos(phi)));
    out.push_back(static_cast<float>(radius * std::sin(theta) * std::sin(phi)));
    out.push_back(static_cast<float>(radius * std::cos(theta)));
}

// count points within two cells of the surface, uniformly over the sphere.
inline std::vector<float> nearSurfaceRandom(std::size_t count) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> shell(kRadius - 2 * kCell, kRadius + 2 * kCell), unit(-1, 1),
        angle(0, 2 * M_PI);
    std::vector<float> out;
    for (std::size_t p = 0; p < count; ++p)
        pushPoint(out, shell(random), std::acos(unit(random)), angle(random));
    return out;
}

// The same band, visited along a spiral: each point a fraction of a cell
// from the last, as the points of a shell moving slowly against the field.
inline std::vector<float> nearSurfaceCoherent(std::size_t count) {
    std::vector<float> out;
    const double turns = 400;
    for (std::size_t p = 0; p < count; ++p) {
        const double s = (p + 0.5) / count;
        pushPoint(out, kRadius + 1.5 * kCell * std::sin(s * 5000), std::acos(1 - 2 * s), 2 * M_PI * turns * s);
    }
    return out;
}

// Points more than six cells from the surface, inside the box.
inline std::vector<float> farRandom(std::size_t count) {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> coordinate(-kHalfSide, kHalfSide);
    std::vector<float> out;
    while (out.size() < 3 * count) {
        const double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        if (std::fabs(std::sqrt(x * x + y * y + z * z) - kRadius) > 8 * kCell)
            out.insert(out.end(), {float(x), float(y), float(z)});
    }
    return out;
}

// Far points sorted along x, then y, then z slabs: neighbours in order.
inline std::vector<float> farCoherent(std::size_t count) {
    std::vector<float> out;
    const int side = static_cast<int>(std::cbrt(static_cast<double>(count))) + 1;
    for (int k = 0; k < side && out.size() < 3 * count; ++k)
        for (int j = 0; j < side && out.size() < 3 * count; ++j)
            for (int i = 0; i < side && out.size() < 3 * count; ++i) {
                const double x = -0.98 + 1.96 * i / side, y = -0.98 + 1.96 * j / side, z = -0.98 + 1.96 * k / side;
                if (std::fabs(std::sqrt(x * x + y * y + z * z) - kRadius) > 8 * kCell)
                    out.insert(out.end(), {float(x), float(y), float(z)});
            }
    return out;
}

using PointMaker = std::vector<float> (*)(std::size_t count);

// The points of one maker, made once per program: the benchmark library
// calls a benchmark several times while it settles the iteration count.
inline const std::vector<float>& points(PointMaker make, std::size_t count) {
    static std::map<PointMaker, std::vector<float>> made;
    auto [it, inserted] = made.try_emplace(make);
    if (inserted)
        it->second = make(count);
    return it->second;
}

}  // namespace sphereField
