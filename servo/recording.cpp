#include "servo/recording.h"

#include "io/matrixFile.h"

// Acquire: the servo's last frames of a run it ended come before its
// release of `running`, and the buffers are refilled after.
int RecordingBuffers::loadReadBuffer(const char* path) {
    if (running.load(std::memory_order_acquire)) return 1;
    readBufferEnabled.store(true, std::memory_order_relaxed);
    readBuffer.clear();
    playbackLength = 0;
    int rows = 0, columns = 0;
    if (readMatrixFloat(path, rows, columns, readBuffer) != 0 || rows != kFrameFloats || columns < 1) {
        // Frames of another size would be read 30 floats at a time past the
        // buffer's end, and a file of no frame would replay frame -1: such a
        // file is not replayed.
        readBuffer.clear();
        readBufferEnabled.store(false, std::memory_order_relaxed);
        return 2;
    }
    playbackLength = columns;
    return 0;
}

int RecordingBuffers::prepareWriteBuffer(const char* path) {
    if (running.load(std::memory_order_acquire)) return 1;
    writeBufferEnabled.store(true, std::memory_order_relaxed);
    writeBuffer.assign(static_cast<std::size_t>(kFrameFloats) * recordingCapacity, 0.0f);
    writeBufferPath = path;
    return 0;
}
