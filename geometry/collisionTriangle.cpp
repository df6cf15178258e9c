/*
 * Prepares a triangle for closest-feature queries by moving it into a local frame: A at the
 * origin, B on the positive x axis, C in the upper half of the xy plane. The constructor renames
 * the corners so that AB is the longest edge, builds the rotation and translation, then derives
 * the edge directions and offsets from the local position of C. Queries work with the local names,
 * and the featureOf members turn their results back into the order of P0, P1, P2.
 */
#include "geometry/collisionTriangle.h"

#include <cmath>
#include <iostream>

namespace {
constexpr double kFrameTolerance = 1e-5;

// Vertices are features 0 to 2; edges P0P1, P1P2 and P2P0 are 3, 4 and 5. The renamings are
// cyclic, so they keep the triangle's orientation and the direction of its normal.
struct Renaming {
    int a, b, c;                  // which of P0, P1, P2 are A, B, C
    int ab, bc, ca;               // feature numbers of the local edges
};

// AB is the longest edge; ties are broken in this order.
Renaming chooseRenaming(double len01, double len12, double len20) {
    if (std::isnan(len01) && std::isnan(len12) && std::isnan(len20))
        std::cout << "Warning: an internal index is negative.\n" << std::flush;
    // Lengths 3, 4, 5 for P0P1, P1P2, P2P0 end here: A is P2, B is P0, C is P1, and AB is feature
    // 5. On equal lengths P2P0 wins, then P1P2.
    if (len20 >= len01 && len20 >= len12) return {2, 0, 1, 5, 3, 4};
    if (len12 >= len01) return {1, 2, 0, 4, 5, 3};
    return {0, 1, 2, 3, 4, 5};
}
}  // namespace

CollisionTriangle::CollisionTriangle(const Vec3d& p0, const Vec3d& p1, const Vec3d& p2) : P0_(p0), P1_(p1), P2_(p2) {
    Renaming r = chooseRenaming(norm(p1 - p0), norm(p2 - p1), norm(p0 - p2));
    featureOfA_ = r.a;
    featureOfB_ = r.b;
    featureOfC_ = r.c;
    featureOfAB_ = r.ab;
    featureOfBC_ = r.bc;
    featureOfCA_ = r.ca;
    const Vec3d& a = vertex(r.a);
    const Vec3d& b = vertex(r.b);
    const Vec3d& c = vertex(r.c);
    sideA_ = norm(b - a);
    Vec3d xAxis = (b - a) * (1.0 / sideA_);
    Vec3d normal = normalized(cross(b - a, c - a));
    Vec3d yAxis = cross(normal, xAxis);
    const Vec3d rows[3] = {xAxis, yAxis, normal};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation_[i][j] = rows[i][j];
    // The rotation's rows are the local axes, so subtracting A's coordinates along them sends A to
    // the origin. toLocal depends on both, hence checkFrame and localC come after this.
    translation_ = Vec3d{} - Vec3d{dot(xAxis, a), dot(yAxis, a), dot(normal, a)};
    checkFrame(a, b, c);

    Vec3d localC = toLocal(c);
    const double cx = localC.x, cy = localC.y, sa = sideA_;
    const double sb = sideB(), sc = sideC();
    // Unit vectors from B to C and from C to A, in the local plane.
    const double dx = (cx - sa) / sb, dy = cy / sb;
    const double ex = -cx / sc, ey = -cy / sc;
    directionBC_[0] = dx;
    directionBC_[1] = dy;
    directionCA_[0] = ex;
    directionCA_[1] = ey;
    // Constants of linear functions of a local point: signed distance from line BC, position along
    // BC measured from B and from C, signed distance from line CA, and position along CA measured
    // from C. With AB = 5, BC = 3 and CA = 4, C is (3.2, 2.4), the directions are (-0.6, 0.8) and
    // (-0.8, -0.6), and the offsets are -4, 3, 0, 0, 4.
    const double offsets[5] = {-sa * dy, -sa * dx, -(cx * dx + cy * dy), cy * ex - cx * ey, -(cx * ex + cy * ey)};
    for (int l = 0; l < 5; ++l) lineOffsets_[l] = offsets[l];
    // Must stay last, since it reads the finished rotation, translation and directions.
    accurateFrame_ = computeAccurateFrame();
}

// Recomputed when asked, with the arithmetic of the construction: the
// closest-feature test does not need them, and every octree copy is smaller.
double CollisionTriangle::sideB() const { return norm(vertex(featureOfC_) - vertex(featureOfB_)); }
double CollisionTriangle::sideC() const { return norm(vertex(featureOfA_) - vertex(featureOfC_)); }
// The local y of C is its height over AB.
double CollisionTriangle::area() const { return toLocal(vertex(featureOfC_)).y * sideA_ / 2.0; }

// Degenerate triangles only get warnings; they are kept.
void CollisionTriangle::checkFrame(const Vec3d& a, const Vec3d& b, const Vec3d& c) const {
    if (norm(toLocal(a)) > kFrameTolerance)
        std::cout << "Warning: transformation does not map p0 vector to the origin." << std::endl;
    if (sideA_ < 0)
        std::cout << "Warning: distance parameter a=" << sideA_ << " is negative." << std::endl;
    else if (sideA_ == 0)
        std::cout << "Warning: distance parameter a=" << sideA_ << " is zero. Degenerate triangle?" << std::endl;
    if (norm(toLocal(b) - Vec3d{sideA_, 0, 0}) > kFrameTolerance)
        std::cout << "Warning: transformation does not map p1 vector to (a,0,0)." << std::endl;
    Vec3d lc = toLocal(c);
    if (std::fabs(lc.z) > kFrameTolerance)
        std::cout << "Warning: transformation does not map p2 vector into the xy plane (z=" << lc.z << ")." << std::endl;
    if (lc.y < 0)
        std::cout << "Warning: transformation does not map p2 vector into the upper half of the xy plane. (y=" << lc.y
                  << ")." << std::endl;
    // As AB is the longest edge, the foot of C's height falls between A and B, so x outside 0 to
    // sideA_ comes from rounding or a degenerate shape.
    if (lc.x < 0)
        std::cout << "Warning: transformation does not map p2 vector into the positive right half of the xy plane. (x="
                  << lc.x << ")." << std::endl;
    if (lc.x > sideA_)
        std::cout << "Warning: transformation does not map p2 vector into a vector with smaller x-coordinate than sidea="
                  << sideA_ << " (x=" << lc.x << ")." << std::endl;
}

bool CollisionTriangle::computeAccurateFrame() const {
    constexpr double kTolerance = 1e-10;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            // Products of the rows must give the identity; they are symmetric, so j starts at i.
            double product = rotation_[i][0] * rotation_[j][0] + rotation_[i][1] * rotation_[j][1] +
                             rotation_[i][2] * rotation_[j][2];
            // Written as a negated <= so that a NaN from a degenerate triangle is rejected too.
            if (!(std::fabs(product - (i == j ? 1.0 : 0.0)) <= kTolerance)) return false;
        }
    for (const double* d : {directionBC_, directionCA_}) {
        double unit = d[0] * d[0] + d[1] * d[1];
        if (!(std::fabs(unit - 1.0) <= kTolerance)) return false;
    }
    const Vec3d& a = vertex(featureOfA_);
    // The allowance grows with A's distance from the origin and the edge length, as rounding does:
    // distance 100 and edge 1 allow about 1e-8.
    const double slack = kTolerance * (norm(a) + sideA_);
    const Vec3d localC = toLocal(vertex(featureOfC_));
    return norm(toLocal(a)) <= slack && norm(toLocal(vertex(featureOfB_)) - Vec3d{sideA_, 0, 0}) <= slack &&
           std::fabs(localC.z) <= slack && localC.y >= -slack && localC.x >= -slack && localC.x <= sideA_ + slack;
}

// The weights add up to 1 and are stored in the order of P0, P1, P2, so pointFromWeights can
// rebuild the closest point from them.
ClosestFeature CollisionTriangle::closestFeatureWithWeights(const Vec3d& p, Vec3d& weights) const {
    Location at = locate(p);
    double wA = 0, wB = 0, wC = 0;
    switch (at.feature) {
        case Local::A: wA = 1; break;
        case Local::B: wB = 1; break;
        case Local::C: wC = 1; break;
        case Local::AB:
            // With sideA_ = 5 and x = 1.25, A gets 0.75 and B gets 0.25.
            wA = (sideA_ - at.x) / sideA_;
            wB = 1 - wA;
            break;
        case Local::BC:
            // tC runs from -sideB() at B to 0 at C; sA likewise runs from -sideC() at C to 0 at A.
            wB = -at.tC / sideB();
            wC = 1 - wB;
            break;
        case Local::CA:
            wC = -at.sA / sideC();
            wA = 1 - wC;
            break;
        case Local::Face:
            // Each weight is the area of the part opposite its corner over the whole area. eCA is
            // negative on B's side of CA, hence the minus sign below.
            wC = at.y * sideA_ / (2 * area());
            wB = -sideC() * at.eCA / (2 * area());
            wA = 1 - wB - wC;
            break;
    }
    weights[featureOfA_] = wA;
    weights[featureOfB_] = wB;
    weights[featureOfC_] = wC;
    return {at.squaredDistance, featureNumber(at.feature)};
}

Vec3d CollisionTriangle::pointFromWeights(const Vec3d& weights) const {
    return weights.x * P0_ + weights.y * P1_ + weights.z * P2_;
}
