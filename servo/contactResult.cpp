/*
 * Zeroes the contact sums before a tick's evaluation and afterwards scales them by the stiffness,
 * once, since a second call would multiply them again.
 */
#include "servo/contactResult.h"

#include <algorithm>

void ContactResult::reset() {
    std::fill(force, force + 3, 0.0f);
    std::fill(torque, torque + 3, 0.0f);
    for (float* block : {stiffnessXX, stiffnessXTheta, stiffnessThetaX, stiffnessThetaTheta})
        std::fill(block, block + 9, 0.0f);
    pointsInContact = 0;
    minDistance = FLT_MAX;
    nodesExpanded = 0;
    pointsEvaluated = 0;
    childNodesEvaluated = 0;
    pointLookups = 0;
}

float applyContactStiffness(ContactResult& result, float environmentStiffness) {
    float k = environmentStiffness;
    // With 40 points and a stiffness of 2, k = 2 / 40 * 10 = 0.5; at exactly 10 points both
    // formulas agree, so k does not jump there.
    if (result.pointsInContact > 10)
        k = k / static_cast<float>(result.pointsInContact) * 10.0f;
    for (float* v : {result.force, result.torque})
        for (int i = 0; i < 3; ++i) v[i] *= k;
    for (float* block : {result.stiffnessXX, result.stiffnessXTheta, result.stiffnessThetaX, result.stiffnessThetaTheta})
        for (int i = 0; i < 9; ++i) block[i] *= k;
    return k;
}
