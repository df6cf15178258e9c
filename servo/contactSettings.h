#pragma once
// The contact switches the control panel changes while the servo runs. The
// servo reads each once per tick; relaxed atomics keep those unlocked
// exchanges race-free. Initial values are the state's construction defaults.

#include <atomic>

struct ContactSettings {
    std::atomic<int> useBDTree{0};            // traversal instead of all points (needs a tree)
    std::atomic<int> temporalCoherence{1};    // skip nodes found clear until they may have been reached
    std::atomic<int> gracefulDegradation{1};  // traverse whole levels only, within the budget
    std::atomic<int> useVoxmap{0};            // voxel map instead of the distance field (needs a voxmap)
    std::atomic<int> useNormals{0};           // point-shell normals loaded and in use: without them no force
    std::atomic<int> normalCorrection{0};     // correct the normals for the deformation (needs the matrix)
    std::atomic<int> displayBDTree{0};        // collect the pruned spheres for the display
    std::atomic<int> collectContactLists{0};  // collect evaluated and contacting points for the display
};
