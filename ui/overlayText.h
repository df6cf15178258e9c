#pragma once
// The text overlay of the graphics window as data: which lines show, where,
// in which font and colour. The display draws the lines; tests read them.

#include <string>
#include <vector>

#include "ui/simulationSnapshot.h"

enum class OverlayFont { Large, Small };

struct OverlayLine {
    int x, y;  // pixels from the lower left
    OverlayFont font;
    float color[3];
    std::string text;
};

// What the overlay shows beside the snapshot.
struct OverlayInputs {
    int deviceOutputDOF = 6;
    bool displayForcesAndTorques = true;
    bool displayContactInfo = false;
    bool schedulerStopped = false;
    bool paused = false;
    bool frameDumping = false;
    bool overTemperature = false;
    bool handleFollowsMouse = false;  // the mouse-bindings line
    int treeNodeCount = 0;
    double environmentStiffness = 0.0;
    // Durations of the servo tick's stages in seconds: up to the device
    // state read, point-shell traversal, environment stiffness, deformations,
    // virtual coupling, force output.
    double stageSeconds[6] = {};
};

// Each temperature field: "%02d%%" from 0 to 100 percent, "---" otherwise.
std::string temperatureField(int percent);

std::vector<OverlayLine> overlayLines(const SimulationSnapshot& snapshot, const OverlayInputs& inputs, int width,
                                      int height);

// The overlay line that names the mouse and key bindings of the handle.
inline constexpr const char* kHandleBindingsLine = "Handle: left drag (Shift: depth, Ctrl: turn), Space: button";
