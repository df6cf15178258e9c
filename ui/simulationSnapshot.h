#pragma once
// What the display draws from: one copy of the servo thread's state per
// graphics frame, taken by the idle function, so drawing never waits for the
// servo thread.

#include <vector>

struct SimulationSnapshot {
    // For r reduced coordinates and the deformable distance field's mode
    // count (0 without one). Everything starts at zero, rotations at identity.
    SimulationSnapshot(int numModes, int numDistanceFieldModes);

    int nodesExpanded = 0;
    int pointsEvaluated = 0;       // rounded 100-tick mean
    int motorTemperatures[6] = {};  // percent
    int servoTickMicroseconds = 0;
    int pointsInContact = 0;  // rounded 100-tick mean
    int renderedLevel = 0;
    int lowBudget = 0;
    int budget = 0;
    long servoTick = 0;  // ticks the servo had run when the copy was taken
    double servoRate = 0.0;
    double graphicsRate = 0.0;

    // The vectors keep their sizes: assigning one snapshot to another of the
    // same mode counts copies without allocating.
    std::vector<float> qFloat;  // padded for the modal rows, the padding zero
    std::vector<double> q;
    std::vector<float> distanceFieldQFloat;
    std::vector<double> distanceFieldQ;

    float devicePosition[3] = {};
    float deviceRotation[9] = {};  // row-major
    float objectPosition[3] = {};
    float objectRotation[9] = {};
    float force[3] = {};   // N
    float torque[3] = {};  // mNm
    unsigned char workspaceIndexing = 0;
};

// Keeps q as doubles and as floats.
void storeQ(const double* q, std::vector<double>& doubles, std::vector<float>& floats);
