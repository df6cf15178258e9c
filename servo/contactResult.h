#pragma once
// What one tick's contact evaluation produces: the contact wrench and its
// stiffness for the coupling solve, and the statistics the tick publishes.
// Before applyContactStiffness everything is per unit stiffness.

#include <cfloat>

struct ContactResult {
    float force[3];   // F_env on the manipulated object, scene coordinates
    float torque[3];  // T_env about objectPosition
    // The 6x6 contact stiffness as four 3x3 blocks, row-major: force by
    // translation, force by rotation, torque by translation, torque by
    // rotation.
    float stiffnessXX[9];
    float stiffnessXTheta[9];
    float stiffnessThetaX[9];
    float stiffnessThetaTheta[9];
    int pointsInContact;
    float minDistance;        // FLT_MAX when nothing was evaluated
    int nodesExpanded;        // N with all points
    int pointsEvaluated;      // N with all points
    int childNodesEvaluated;  // 0 with all points: the count the running mean and the frame take
    int pointLookups;         // distances computed (a reused first child costs none)

    // Zero wrench, stiffness and counters; minDistance = FLT_MAX.
    void reset();
};

// k = environmentStiffness, or environmentStiffness * 10 / pointsInContact
// past 10 points (the total stays that of 10 points); force, torque and the
// 36 stiffness entries are multiplied by k. Returns k, which also scales the
// reduced forces (stepDeformableModel).
float applyContactStiffness(ContactResult& result, float environmentStiffness);
