#pragma once
// Lower bounds of the distance from a point to groups of triangles, each
// group wrapped in a shell: its box and a flat cylinder across its mean
// normal (the larger of the two distances is the bound). The shells are
// stored column by column, so the bounds of a run of consecutive shells (a
// cell's children, a leaf's triangles) are computed side by side in vector
// registers.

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

class ShellColumns {
public:
    void push(const Shell& shell);
    int size() const { return static_cast<int>(low_.size()); }
    // bounds[s - first] = squared lower bound of the distance from p to
    // shell s, for s in [first, first + count).
    void squaredLowerBounds(const Vec3d& p, int first, int count, double* bounds) const;

private:
    std::vector<double> lo_[3], hi_[3], center_[3], normal_[3];
    std::vector<double> low_, high_, radius_;
    std::vector<double> unbounded_;  // 1 or 0
};
