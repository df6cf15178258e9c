#pragma once
// The device and object poses in the scene, and the workspace-indexing
// state of the servo tick. Published poses are written by the servo under
// their mutexes (HapticState) and copied out by the main thread under the
// same mutexes; the rest belongs to the servo thread (the display reads the
// latch).

#include <atomic>

#include "servo/rotation.h"

struct Poses {
    float devicePosition[3] = {};
    float deviceRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float objectPosition[3] = {};
    float objectRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Quaternion objectQuaternion{0.0f, 0.0f, 0.0f, 0.0f};
    float homeOffset[3] = {};
};

struct WorkspaceIndexing {
    std::atomic<bool> indexLatch{false};  // read by the display
    float pressPosition[3] = {};
    float pressRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float indexOffsetPosition[3] = {};
    float indexOffsetRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // What the offsets were last adjusted for: the camera's longitude and
    // the rotational-DOF switch. A tick that finds either changed adjusts
    // the offsets once for the whole change, so several turns or switches
    // between two ticks compose, and a switch and its adjustment are one.
    double appliedLongitude = 0.0;
    bool rotationalDOFsInUse = true;
};
