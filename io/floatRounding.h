#pragma once
// Doubles rounded to floats in a chosen direction, for bounds kept in single
// precision that must stay on their side of the exact value.

#include <cmath>
#include <limits>

// The nearest float not below x.
inline float floatAtLeast(double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(f) >= x ? f : std::nextafter(f, std::numeric_limits<float>::infinity());
}

// The nearest float not above x.
inline float floatAtMost(double x) {
    const float f = static_cast<float>(x);
    return static_cast<double>(f) <= x ? f : std::nextafter(f, -std::numeric_limits<float>::infinity());
}
