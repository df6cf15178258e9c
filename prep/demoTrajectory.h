#pragma once
// The trajectories the simulated device plays: 4x4 column-major device
// transforms in millimetres, one per 1 ms servo tick, starting and ending at
// the home pose. The demo descends onto the target, presses to a visible
// dent, slides along the surface, twists the tool about the horizontal axis
// across the slide (so the contact pushes back with a torque), untwists and
// rises home. The steady press descends to one depth and holds it, for
// measuring the dent a given force makes.

#include <vector>

struct DemoTrajectory {
    std::vector<float> columns;  // 16 floats per tick
    int numTicks() const { return static_cast<int>(columns.size() / 16); }
    int deepestTick = 0;         // the last tick of the descent, for checks
};

struct DemoMotion {
    double pressMm = 0.0;       // handle descent from home to the press
    double slideMm = 0.0;       // signed, along x
    double twistDegrees = 0.0;  // about z, at the end of the slide
};

DemoTrajectory makeDemoTrajectory(const DemoMotion& motion);

// Descends by pressMm in one second, holds for holdSeconds, rises in one.
DemoTrajectory makeSteadyPress(double pressMm, double holdSeconds);
