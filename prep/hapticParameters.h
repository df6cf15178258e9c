#pragma once
// The scene keys that decide how contact feels, derived from the object
// (its size, point spacing and stiffness under a press), the tool's field
// and the device's force limit, instead of copied from another scene:
//   - contact stiffness: at the force limit the mean penetration is half a
//     point spacing, so the deepest point (about twice the mean under a
//     rounded tool) stays near one spacing;
//   - coupling saturation: the saturating spring starts to bend at the force
//     limit, so an ordinary press is never saturated, and a press far past
//     the limit drives the tool in by one spacing on average, no deeper;
//   - coupling stiffness: three times the object's own stiffness at the
//     pressed point, so most of the handle's travel goes into the dent, and
//     within what a desk-top device renders;
//   - compliance 1: the contact forces enter the model in newtons;
//   - damping: Rayleigh coefficients that give the lowest and the highest
//     linear mode the same damping ratio, and every mode between them less.
// Every value can be given instead (a negative value means: derive it).

struct HapticInputs {
    double objectHeight = 0.0;     // m, the object's extent along the press
    double pointSpacing = 0.0;     // m, sqrt(surface area / points)
    double positionScale = 0.0;    // scene metres per device millimetre
    double voxelSize = 0.0;        // m, a cell of the tool's distance field
    double forceLimit = 8.5;       // N, what the device renders at most
    double lowestFrequency = 0.0;  // Hz, of the linear modes
    double highestFrequency = 0.0;
    // Under a press of 1 N at the target (linear reduced model): the largest
    // displacement of a surface vertex and the target's own along the press, m.
    double surfaceDisplacementPerNewton = 0.0;
    double targetDisplacementPerNewton = 0.0;
};

struct HapticParameters {
    double kVC = -1;                       // N/mm of handle travel
    double kWall = -1;                     // N/mm of handle travel, per point
    double maxVoxelPenetrationDepth = -1;  // voxels
    double compliance = -1;
    double dampingRatio = -1;              // of the lowest and highest linear mode
    double dampingMassCoef = -1, dampingStiffnessCoef = -1;
};

struct DerivedHaptics {
    HapticParameters keys;       // every value set
    double dentForce = 0.0;      // N that dent the object by a tenth of its height
    double dentHandleTravel = 0.0;  // handle mm past the first touch for that force
};

constexpr double kDefaultDampingRatio = 0.1;

// given: the values the user chose (negative: derive). The inputs must be
// positive where they divide.
DerivedHaptics deriveHapticParameters(const HapticInputs& in, const HapticParameters& given);

// The damping ratio of a mode of angular frequency omega under Rayleigh damping.
double rayleighDampingRatio(double massCoef, double stiffnessCoef, double omega);

// Handle travel (mm past the first touch) that makes the device hold the
// force F: the coupling's stretch, the tool's mean penetration and the
// target's displacement, each in series.
double handleTravelForForce(const HapticInputs& in, const HapticParameters& keys, double force);
