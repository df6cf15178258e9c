#pragma once
// Distance field files and grids written by the tests themselves.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry/distanceGrid.h"

namespace fieldFixtures {

using Box = std::array<double, 3>;

inline void appendBytes(std::string& out, const void* p, std::size_t n) {
    out.append(static_cast<const char*>(p), n);
}

template <class T>
void appendNumbers(std::string& out, const std::vector<double>& numbers) {
    for (double d : numbers) {
        const T v = static_cast<T>(d);
        appendBytes(out, &v, sizeof v);
    }
}

// The bytes of a field file with the given markers; the precision marker
// decides the width of values and closest points.
inline std::string fieldFileBytes(std::int32_t precisionMarker, std::int32_t kindMarker, std::int32_t n,
                                  const Box& boxMin, const Box& boxMax, const std::vector<double>& values,
                                  const std::vector<double>& closestPoints = {}) {
    std::string out;
    for (std::int32_t v : {precisionMarker, kindMarker, n})
        appendBytes(out, &v, sizeof v);
    appendBytes(out, boxMin.data(), sizeof(double) * 3);
    appendBytes(out, boxMax.data(), sizeof(double) * 3);
    if (precisionMarker < 0) {
        appendNumbers<float>(out, values);
        appendNumbers<float>(out, closestPoints);
    } else {
        appendNumbers<double>(out, values);
        appendNumbers<double>(out, closestPoints);
    }
    return out;
}

// (N+1)^3 samples of f at the grid vertices of the box, x fastest.
inline std::vector<double> sampleVertices(int n, const Box& boxMin, const Box& boxMax,
                                          const std::function<double(double, double, double)>& f) {
    std::vector<double> out;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                out.push_back(f(boxMin[0] + i * (boxMax[0] - boxMin[0]) / n, boxMin[1] + j * (boxMax[1] - boxMin[1]) / n,
                                boxMin[2] + k * (boxMax[2] - boxMin[2]) / n));
    return out;
}

inline void fillGrid(DistanceGrid& grid, int n, const Box& boxMin, const Box& boxMax,
                     const std::function<double(double, double, double)>& f) {
    const std::vector<double> v = sampleVertices(n, boxMin, boxMax, f);
    grid.setField(n, boxMin, boxMax, std::vector<float>(v.begin(), v.end()));
}

// Distance to a sphere of radius r about the origin (negative inside).
inline std::function<double(double, double, double)> sphereDistance(double r) {
    return [r](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z) - r; };
}

}  // namespace fieldFixtures
