#pragma once
// A triangle preprocessed into a local frame, so that the feature (vertex,
// edge or face) closest to a point is found by a few dot products.
//
// Features are numbered 0, 1, 2 for the vertices P0, P1, P2; 3, 4, 5 for the
// edges (P0,P1), (P1,P2), (P2,P0); 6 for the face. Internally the vertices
// are renamed A, B, C so that AB is the longest edge; in the local frame A is
// the origin, B = (a, 0, 0) and C = (cx, cy, 0) with cy >= 0.

#include "mesh/vec3d.h"

#include <cstddef>
#include <cstdint>

struct ClosestFeature {
    double squaredDistance;
    int feature;
};

class CollisionTriangle {
public:
    CollisionTriangle(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2);

    const Vec3d& vertex(int k) const { return k == 0 ? P0_ : (k == 1 ? P1_ : P2_); }

    // Squared distance from p to the triangle and the feature of the closest point.
    ClosestFeature closestFeature(const Vec3d& p) const;
    // The same, plus the barycentric weights of the closest point with
    // respect to P0, P1, P2.
    ClosestFeature closestFeatureWithWeights(const Vec3d& p, Vec3d& weights) const;
    // w0 P0 + w1 P1 + w2 P2.
    Vec3d pointFromWeights(const Vec3d& weights) const;

    double sideA() const { return sideA_; }
    double area() const;

    // True when the local frame is orthonormal, maps the vertices where it
    // should and its region lines are unit, all to within rounding, so that
    // closestFeature's distances are the Euclidean ones to the triangle.
    // False for zero-area triangles and for slivers whose normal is lost in
    // rounding: their distances can fall below the true ones.
    bool hasAccurateFrame() const { return accurateFrame_; }

    // Asks for the part of the record that closestFeature reads.
    void prefetchClosestFeature() const {
        for (std::size_t at = 0; at < offsetof(CollisionTriangle, P0_); at += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(this) + at);
    }

private:
    enum class Local { A, B, C, AB, BC, CA, Face };
    struct Location;

    Location locate(const Vec3d& p) const;
    int featureNumber(Local local) const;
    void checkFrame(const Vec3d& a, const Vec3d& b, const Vec3d& c) const;
    Vec3d toLocal(const Vec3d& p) const;
    // Line l of the six below at the local point (x, y).
    double line(int l, double x, double y) const {
        const double* d = l < 3 ? directionBC_ : directionCA_;
        // Lines 0 and 3 measure across their edge: the direction turned a
        // quarter (negating is exact, so this is the same arithmetic).
        return (l % 3 == 0 ? d[1] * x + -d[0] * y : d[0] * x + d[1] * y) + (l < 5 ? lineOffsets_[l] : 0.0);
    }
    bool computeAccurateFrame() const;
    double sideB() const;
    double sideC() const;

    // What locate reads comes first, so that it spans as few cache lines as
    // possible of a record the search fetches cold.
    double rotation_[3][3];
    Vec3d translation_;
    double sideA_;
    // The region lines (distance from BC, position along BC from B, from C;
    // distance from CA, position along CA from C, from A) share two unit
    // directions: (dx, dy) along BC and (ex, ey) along CA; each line is
    // its direction or that turned a quarter, plus its constant (0 for the
    // last).
    double directionBC_[2], directionCA_[2];
    double lineOffsets_[5];
    std::int8_t featureOfA_, featureOfB_, featureOfC_, featureOfAB_, featureOfBC_, featureOfCA_;
    bool accurateFrame_;
    Vec3d P0_, P1_, P2_;
};

// Inline: the closest-triangle search measures a dozen triangles per grid
// vertex with these.
struct CollisionTriangle::Location {
    double squaredDistance;
    Local feature;
    double x, y;   // local position of the point
    double tC;     // position along BC measured from C
    double eCA;    // distance from CA
    double sA;     // position along CA measured from A
};

inline Vec3d CollisionTriangle::toLocal(const Vec3d& p) const {
    Vec3d q;
    for (int i = 0; i < 3; ++i)
        q[i] = rotation_[i][0] * p.x + rotation_[i][1] * p.y + rotation_[i][2] * p.z + translation_[i];
    return q;
}

inline CollisionTriangle::Location CollisionTriangle::locate(const Vec3d& p) const {
    Vec3d q = toLocal(p);
    Location at{q.z * q.z, Local::Face, q.x, q.y, 0.0, 0.0, 0.0};
    const double x = q.x, y = q.y;
    if (y <= 0) {
        if (x < 0) {
            at.feature = Local::A;
            at.squaredDistance += x * x + y * y;
        } else if (x > sideA_) {
            at.feature = Local::B;
            at.squaredDistance += (x - sideA_) * (x - sideA_) + y * y;
        } else {
            at.feature = Local::AB;
            at.squaredDistance += y * y;
        }
        return at;
    }
    const double eBC = line(0, x, y), tB = line(1, x, y);
    at.tC = line(2, x, y);
    at.eCA = line(3, x, y);
    const double sC = line(4, x, y);
    at.sA = line(5, x, y);
    bool beyondC = false;
    if (eBC >= 0) {
        if (tB <= 0) {
            at.feature = Local::B;
            at.squaredDistance += tB * tB + eBC * eBC;
            return at;
        }
        if (at.tC >= 0) {
            beyondC = true;
        } else {
            at.feature = Local::BC;
            at.squaredDistance += eBC * eBC;
            return at;
        }
    }
    if (at.eCA < 0 && !beyondC) return at;  // over the face
    if (!(sC > 0)) {  // also when not a number
        at.feature = Local::C;
        at.squaredDistance += sC * sC + at.eCA * at.eCA;
    } else if (at.sA >= 0) {
        at.feature = Local::A;
        at.squaredDistance += at.sA * at.sA + at.eCA * at.eCA;
    } else {
        at.feature = Local::CA;
        at.squaredDistance += at.eCA * at.eCA;
    }
    return at;
}

inline int CollisionTriangle::featureNumber(Local local) const {
    switch (local) {
        case Local::A: return featureOfA_;
        case Local::B: return featureOfB_;
        case Local::C: return featureOfC_;
        case Local::AB: return featureOfAB_;
        case Local::BC: return featureOfBC_;
        case Local::CA: return featureOfCA_;
        case Local::Face: break;
    }
    return 6;
}

inline ClosestFeature CollisionTriangle::closestFeature(const Vec3d& p) const {
    Location at = locate(p);
    return {at.squaredDistance, featureNumber(at.feature)};
}
