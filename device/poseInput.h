#pragma once
// The device pose and buttons fed by the graphics window (mouse and keys) and
// read by the servo thread. The reader takes no lock: a sequence counter
// tells it to read again when a write overlapped its copy.

#include <atomic>
#include <mutex>

class PoseInput {
public:
    PoseInput();

    // Any thread; writers are serialised among themselves.
    void write(const float transform[16], int buttons);
    // Lock-free; a consistent copy of the last write.
    void read(float transform[16], int& buttons) const;

private:
    std::mutex writerMutex_;
    std::atomic<unsigned> sequence_{0};
    std::atomic<float> transform_[16];
    std::atomic<int> buttons_{0};
};
