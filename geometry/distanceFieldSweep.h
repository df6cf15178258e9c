#pragma once
// The grid sweep of the distance-field computation: every grid vertex gets
// the (signed, for pseudonormal triangles) distance to the closest triangle,
// in serpentine order, one slab of constant k per task. Slab k starts with the
// radius the single serpentine walk would carry into it: the distance at its
// entry vertex in slab k-1 plus 1.01 spacings. That distance is computed
// afresh, with the full-box radius, so that slabs run side by side; it is the
// walk's own except where slivers make distances depend on the radius, and
// then the slab is computed again once slab k-1 is done. Progress ("k ") and
// warnings are printed in slab order.

#include "geometry/closestTriangleSearch.h"
#include "geometry/distanceFieldComputation.h"
#include "io/processShare.h"

struct SweepGrid {
    int resolution;
    Vec3d boxMin;
    Vec3d spacing;
    double startRadius;  // the radius of the first vertex: the box diagonal
};

// 0, or 3 when no triangle was found within the guaranteed radius (the
// values the single walk computed before it stay, the others are 0, for any
// number of threads), or 5 when another process of the job failed (its
// error printed). field.values (and field.closestPoints when not empty)
// must already have their sizes.
//
// Shared among processes, each computes the slabs it owns; the others send
// theirs to process 0 in slab order and return 0, and process 0 checks and
// prints every slab as above, so its field is the single process's.
template <class Triangle>
int sweepDistanceField(const ClosestTriangleSearch<Triangle>& search, const SweepGrid& grid,
                       ComputedDistanceField& field, int threads, const ProcessShare& share = {});
