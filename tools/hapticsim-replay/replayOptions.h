#pragma once
// The command line of hapticsim-replay.

#include <string>

struct ReplayOptions {
    std::string sceneFile;
    std::string trajectoryFile = "demoTrajectory.matrix";
    long ticks = -1;  // -1: the trajectory's length
    std::string outFile;
    std::string qOutFile;  // the reduced coordinates of every tick
    bool realtime = false;
    unsigned long rate = 1000;
    int budget = -1;  // -1: the scene's maxNumProcessedNodes
    bool allPoints = false;
    bool rigid = false;
    bool fieldOff = false;  // the deformable distance field stays in its rest shape
};

// 0 to run, 1 after a usage error (printed), 2 after --help.
int parseReplayOptions(int argc, char** argv, ReplayOptions& options);
