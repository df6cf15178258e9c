/*
 * Records snapshots into frames allocated up front and replays them by overwriting the caller's
 * snapshot. The toggles flip a flag and rewind an index; step does the copying, and writeIndex_
 * marks the end of the recorded frames.
 */
#include "ui/graphicsBuffer.h"

#include <cstdio>

GraphicsBuffer::GraphicsBuffer(int numModes, int numDistanceFieldModes)
    : frames_(kCapacity, SimulationSnapshot(numModes, numDistanceFieldModes)) {}

bool GraphicsBuffer::toggleWrite() {
    writing_ = !writing_;
    if (writing_) writeIndex_ = 0;
    else std::printf("\n");
    return writing_;
}

bool GraphicsBuffer::toggleRead() {
    reading_ = !reading_;
    if (reading_) readIndex_ = 0;
    else std::printf("\n");
    return reading_;
}

void GraphicsBuffer::step(SimulationSnapshot& current) {
    // At the capacity, recording keeps the frames it has and takes no more.
    if (writing_ && writeIndex_ < kCapacity) {
        if (writeIndex_ % 30 == 0) std::printf("%d ", writeIndex_);
        frames_[writeIndex_++] = current;
    }
    if (reading_ && readIndex_ < writeIndex_) {
        if (readIndex_ % 30 == 0) std::printf("%d ", readIndex_);
        current = frames_[readIndex_++];
    }
}
