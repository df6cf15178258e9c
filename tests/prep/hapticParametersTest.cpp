// The scene keys derived for the feel of contact, against values worked by
// hand, and the user's choices taking their place.

#include <gtest/gtest.h>

#include <cmath>

#include "prep/hapticParameters.h"

namespace {

// A bar 40 mm high, points 4 mm apart, 1.5 mm of scene per handle
// millimetre, a 1 mm voxel, modes from 2 to 50 Hz, and under 1 N a largest
// displacement of 10 mm, 8 mm at the pressed point.
HapticInputs handWorkedBar() {
    HapticInputs in;
    in.objectHeight = 0.04;
    in.pointSpacing = 0.004;
    in.positionScale = 0.0015;
    in.voxelSize = 0.001;
    in.forceLimit = 8.5;
    in.lowestFrequency = 2.0;
    in.highestFrequency = 50.0;
    in.surfaceDisplacementPerNewton = 0.01;
    in.targetDisplacementPerNewton = 0.008;
    return in;
}

TEST(HapticParameters, DerivedValuesMatchTheHandWorkedBar) {
    const DerivedHaptics d = deriveHapticParameters(handWorkedBar(), {});
    // Contact: 2 x 8.5 N / (10 points x 4 mm) = 425 N/m, times 0.0015 m/mm.
    EXPECT_NEAR(d.keys.kWall, 0.6375, 1e-9);
    // Saturation from the force limit: 2 x 8.5 N / (1 mm x 425 N/m) voxels.
    EXPECT_NEAR(d.keys.maxVoxelPenetrationDepth, 40.0, 1e-9);
    EXPECT_EQ(d.keys.compliance, 1.0);
    // Three times the object's 0.0015 / 0.008 = 0.1875 N per handle mm.
    EXPECT_NEAR(d.keys.kVC, 0.5625, 1e-9);
    // Rayleigh through 0.1 at 4 pi and 100 pi rad/s.
    const double w1 = 4 * M_PI, w2 = 100 * M_PI;
    EXPECT_NEAR(d.keys.dampingMassCoef, 0.2 * w1 * w2 / (w1 + w2), 1e-9);
    EXPECT_NEAR(d.keys.dampingStiffnessCoef, 0.2 / (w1 + w2), 1e-12);
    // A tenth of 40 mm at 10 mm per newton.
    EXPECT_NEAR(d.dentForce, 0.4, 1e-12);
    // Coupling 0.4 / 0.5625, deepest point 2 x 0.4 / (10 x 0.6375), target
    // 0.4 x 0.008 / 0.0015 handle millimetres.
    EXPECT_NEAR(d.dentHandleTravel, 0.4 / 0.5625 + 0.8 / 6.375 + 0.4 * 0.008 / 0.0015, 1e-9);
}

TEST(HapticParameters, NoModeBetweenTheLowestAndHighestIsOverdampedOrAboveTheRatio) {
    const DerivedHaptics d = deriveHapticParameters(handWorkedBar(), {});
    for (double hz : {2.0, 3.0, 10.0, 25.0, 50.0}) {
        const double zeta = rayleighDampingRatio(d.keys.dampingMassCoef, d.keys.dampingStiffnessCoef, 2 * M_PI * hz);
        EXPECT_LE(zeta, 0.1 + 1e-12) << hz;
        EXPECT_GT(zeta, 0.02) << hz;
    }
    EXPECT_NEAR(rayleighDampingRatio(d.keys.dampingMassCoef, d.keys.dampingStiffnessCoef, 4 * M_PI), 0.1, 1e-12);
}

TEST(HapticParameters, GivenValuesReplaceTheDerivedOnesAndFeedWhatFollows) {
    HapticParameters given;
    given.kWall = 0.3;
    given.compliance = 2.0;
    given.dampingRatio = 0.05;
    given.dampingStiffnessCoef = 0.0;
    const DerivedHaptics d = deriveHapticParameters(handWorkedBar(), given);
    EXPECT_EQ(d.keys.kWall, 0.3);
    // The saturation follows the given contact stiffness: 200 N/m.
    EXPECT_NEAR(d.keys.maxVoxelPenetrationDepth, 17.0 / (0.001 * 200.0), 1e-9);
    // Twice the compliance halves the object's stiffness and the dent force.
    EXPECT_NEAR(d.keys.kVC, 0.28125, 1e-9);
    EXPECT_NEAR(d.dentForce, 0.2, 1e-12);
    EXPECT_EQ(d.keys.dampingStiffnessCoef, 0.0);
    const double w1 = 4 * M_PI, w2 = 100 * M_PI;
    EXPECT_NEAR(d.keys.dampingMassCoef, 0.1 * w1 * w2 / (w1 + w2), 1e-9);
}

TEST(HapticParameters, CouplingStaysWithinWhatTheDeviceRenders) {
    HapticInputs stiff = handWorkedBar(), soft = handWorkedBar();
    stiff.targetDisplacementPerNewton = 1e-6;
    soft.targetDisplacementPerNewton = 1.0;
    EXPECT_EQ(deriveHapticParameters(stiff, {}).keys.kVC, 1.0);
    EXPECT_EQ(deriveHapticParameters(soft, {}).keys.kVC, 0.17);
}

}  // namespace
