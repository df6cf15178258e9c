#pragma once
// The demo trajectory the simulated device plays: 4x4 column-major device
// transforms in millimetres, one per 1 ms servo tick. From the home pose the
// tool descends onto the target, presses into the surface, slides along it,
// and rises back home.

#include <vector>

#include "prep/sceneLayout.h"

struct DemoTrajectory {
    std::vector<float> columns;  // 16 floats per tick
    int numTicks() const { return static_cast<int>(columns.size() / 16); }
    int deepestTick = 0;         // a tick of the press, for checks
};

// press: how far below the first touch the handle goes, in scene units;
// slide: the signed distance along scene x.
DemoTrajectory makeDemoTrajectory(const SceneLayout& layout, double press, double slide);
