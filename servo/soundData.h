#pragma once
// The modal sound's data in the shared state: the sound mesh's modes, the
// sound-mesh vertex nearest each point-shell point, and two arrays of one
// float per sound mode (a modal force and a work value), zero. Nothing
// feeds them from contact yet and nothing plays sound; the filters that
// the panel re-tunes live with the scene (scene/soundSetup.h).

#include <vector>

class PaddedModalMatrix;

struct SoundData {
    const PaddedModalMatrix* modes = nullptr;    // null without a sound configuration
    const int* nearestNeighbours = nullptr;      // one per point-shell point, -1 where none
    std::vector<float> modalForces, modalWork;   // one per sound mode
};
