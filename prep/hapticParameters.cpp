#include "prep/hapticParameters.h"

#include <algorithm>
#include <cmath>

namespace {
// The contact stiffness is shared among the points in contact so that the
// total stays that of this many points.
constexpr double kSharedContactPoints = 10.0;
// Coupling stiffness per stiffness of the object at the pressed point.
constexpr double kCouplingOverObject = 3.0;
// What a desk-top device renders without buzzing, and a floor that reaches
// the force limit within 50 mm of stretch (N/mm).
constexpr double kMaxCouplingStiffness = 1.0;
constexpr double kMinCouplingStiffness = 0.17;
// The deepest point under a rounded tool against the mean over the patch.
constexpr double kDeepestOverMean = 2.0;

double orDerived(double given, double derived) { return given >= 0 ? given : derived; }
}  // namespace

double rayleighDampingRatio(double massCoef, double stiffnessCoef, double omega) {
    return 0.5 * (massCoef / omega + stiffnessCoef * omega);
}

double handleTravelForForce(const HapticInputs& in, const HapticParameters& k, double force) {
    const double coupling = force / k.kVC;
    // Scene metres become handle millimetres when divided by the scale.
    const double penetration = kDeepestOverMean * force / (kSharedContactPoints * k.kWall);
    const double target = force * k.compliance * in.targetDisplacementPerNewton / in.positionScale;
    return coupling + penetration + target;
}

DerivedHaptics deriveHapticParameters(const HapticInputs& in, const HapticParameters& given) {
    DerivedHaptics d;
    HapticParameters& k = d.keys;
    // Contact stiffness in newtons per scene metre, then per handle millimetre.
    const double contact = kDeepestOverMean * in.forceLimit / (kSharedContactPoints * in.pointSpacing);
    k.kWall = orDerived(given.kWall, contact * in.positionScale);
    const double environment = k.kWall / in.positionScale;
    // maxCouplingForce = voxel x environment stiffness x depth; the spring
    // bends from half of it, which is to be the force limit.
    k.maxVoxelPenetrationDepth = orDerived(given.maxVoxelPenetrationDepth,
                                           2.0 * in.forceLimit / (in.voxelSize * environment));
    k.compliance = orDerived(given.compliance, 1.0);
    const double objectStiffness = in.positionScale / (k.compliance * in.targetDisplacementPerNewton);
    k.kVC = orDerived(given.kVC, std::clamp(kCouplingOverObject * objectStiffness, kMinCouplingStiffness,
                                            kMaxCouplingStiffness));
    k.dampingRatio = orDerived(given.dampingRatio, kDefaultDampingRatio);
    const double w1 = 2 * M_PI * in.lowestFrequency, w2 = 2 * M_PI * std::max(in.highestFrequency, in.lowestFrequency);
    // Equal ratios at w1 and w2: a / (2 w) + b w / 2 = zeta at both.
    k.dampingMassCoef = orDerived(given.dampingMassCoef, 2 * k.dampingRatio * w1 * w2 / (w1 + w2));
    k.dampingStiffnessCoef = orDerived(given.dampingStiffnessCoef, 2 * k.dampingRatio / (w1 + w2));
    d.dentForce = 0.1 * in.objectHeight / (k.compliance * in.surfaceDisplacementPerNewton);
    d.dentHandleTravel = handleTravelForForce(in, k, d.dentForce);
    return d;
}
