#pragma once
// The device pose and buttons fed by the graphics window (mouse and keys) and
// read by the servo thread. The reader takes no lock and never waits for a
// writer: the pose is kept twice, and each write updates one copy while
// readers take the other, so a writer stopped half-way through (preempted by
// the real-time servo thread on its core, say) never holds a reader up. A
// sequence counter tells the reader which copy is whole and whether a write
// overlapped its read.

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
    struct Copy {
        std::atomic<float> transform[16];
        std::atomic<int> buttons{0};
    };

    static void store(Copy& copy, const float transform[16], int buttons);

    std::mutex writerMutex_;
    // Counts the copies begun: odd while copy 0 is written, even from the
    // start of copy 1's. Readers take copy (sequence & 1), which no writer is
    // changing.
    std::atomic<unsigned> sequence_{0};
    Copy copies_[2];
};
