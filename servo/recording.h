#pragma once
// The trajectory buffers of a buffer run: a read buffer replayed frame by
// frame and a write buffer that receives one 30-float frame per tick. The
// main thread prepares them while the scheduler is stopped; during a run
// only the servo thread touches them.

#include <atomic>
#include <string>
#include <vector>

#include "servo/recordingFrame.h"

struct RecordingBuffers {
    int recordingCapacity = 30000;  // frames
    int playbackLength = 0;         // frames of the run
    std::vector<float> readBuffer;
    std::vector<float> writeBuffer;
    std::atomic<bool> running{false};
    std::atomic<bool> readBufferEnabled{false};
    std::atomic<bool> writeBufferEnabled{false};
    // Set when writing the recording failed; the program's status says so.
    std::atomic<bool> writeFailed{false};
    std::atomic<int> playbackIndex{0};
    std::string writeBufferPath;

    // Both return 1 while a run is active. loadReadBuffer: 0 when the file
    // holds one or more frames of 30 floats, 2 otherwise or when it cannot
    // be read (the read buffer then stays off, so no replay reads past its
    // frames).
    int loadReadBuffer(const char* path);
    int prepareWriteBuffer(const char* path);

    // Frame k of the read buffer, k < playbackLength.
    const float* readFrame(int k) const { return readBuffer.data() + static_cast<long>(k) * kFrameFloats; }
    // Frame k of the write buffer, or null past its capacity.
    float* writeFrame(int k) {
        return k < recordingCapacity ? writeBuffer.data() + static_cast<long>(k) * kFrameFloats : nullptr;
    }
};
