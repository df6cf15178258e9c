#pragma once
// The graphics buffer: a ring of 3600 snapshots that a developer records
// while the simulation runs and replays afterwards in place of the live
// state.

#include <vector>

#include "ui/simulationSnapshot.h"

class GraphicsBuffer {
public:
    static constexpr int kCapacity = 3600;

    GraphicsBuffer(int numModes, int numDistanceFieldModes);

    // The developer keys; turning one on starts its index at 0.
    bool toggleWrite();
    bool toggleRead();
    bool writing() const { return writing_; }
    bool reading() const { return reading_; }

    // Per idle call: records `current` while writing (up to the capacity),
    // then, while reading, replaces it with the next recorded frame (never
    // past the last one written). Every 30th index is printed.
    void step(SimulationSnapshot& current);

    int writeIndex() const { return writeIndex_; }
    int readIndex() const { return readIndex_; }

private:
    std::vector<SimulationSnapshot> frames_;
    bool writing_ = false, reading_ = false;
    int writeIndex_ = 0, readIndex_ = 0;
};
