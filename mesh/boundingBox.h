#pragma once
// An axis-aligned box of doubles. Every operation that changes the corners
// recomputes the center and the half size.

#include "mesh/vec3d.h"

#include <cfloat>

class BoundingBox {
public:
    BoundingBox() = default;
    BoundingBox(const Vec3d& minCorner, const Vec3d& maxCorner) { setCorners(minCorner, maxCorner); }

    const Vec3d& center() const { return center_; }
    const Vec3d& halfSize() const { return halfSize_; }
    const Vec3d& bmin() const { return min_; }
    const Vec3d& bmax() const { return max_; }

    // min = center - s * half, max = center + s * half.
    void ScaleAboutCenter(double s);
    // Every half size becomes the largest of the three, about the same center.
    void MakeCubic();
    // The box of the three vertices of every triangle; each triangle type
    // gives its vertices through vertex(0..2).
    template <class Triangles>
    void BoundTriangles(const Triangles& triangles);
    // "[x y z] [x y z]" (min, then max) and a line end on standard output.
    void Print() const;

private:
    void setCorners(const Vec3d& minCorner, const Vec3d& maxCorner);

    Vec3d center_, halfSize_, min_, max_;
};

template <class Triangles>
void BoundingBox::BoundTriangles(const Triangles& triangles) {
    Vec3d lo{DBL_MAX, DBL_MAX, DBL_MAX};
    Vec3d hi{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const auto& t : triangles) {
        for (int v = 0; v < 3; ++v) {
            for (int a = 0; a < 3; ++a) {
                if (t.vertex(v)[a] < lo[a]) lo[a] = t.vertex(v)[a];
                if (t.vertex(v)[a] > hi[a]) hi[a] = t.vertex(v)[a];
            }
        }
    }
    setCorners(lo, hi);
}
