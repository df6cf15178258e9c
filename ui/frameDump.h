#pragma once
// Frame dumping: every idle call saves the window into the next numbered
// file of the frame folder while the scheduler is stopped.

#include <string>

inline constexpr const char* kFrameFolder = "frames";

class FrameDump {
public:
    // Creates the folder when it is missing. Returns false, after saying
    // why, when there is no folder to write into: dumping then stays off.
    bool start(const char* folder = kFrameFolder);
    void stop() { on_ = false; }
    bool on() const { return on_; }

    // Saves the window into frames/frame%04d.ppm and counts it. A frame that
    // cannot be written stops the dumping, with a message, so frames are
    // never reported saved that were not.
    void saveFrame(int width, int height);

    // The path of frame number n.
    std::string framePath(int n) const;

private:
    bool on_ = false;
    int counter_ = 0;
    std::string folder_;
};

// The demo's capture: while on, a drawn frame is saved whenever the servo
// has run at least `periodTicks` ticks since the last saved one, into
// folder/tick%07d.ppm, named by the servo tick the frame shows. Unlike frame
// dumping it leaves the scheduler running, so the run it records is the one
// the servo computes undisturbed. Turned on at start-up by the environment
// variable HAPTICSIM_CAPTURE_TICKS (the period; frames go to "capture").
class FrameCapture {
public:
    FrameCapture() { startFromEnvironment(); }

    // Reads the environment; false (capture off) when the variable is unset,
    // with a message when it is not a positive number or the folder cannot
    // be made.
    bool startFromEnvironment();
    bool on() const { return on_; }

    // After the frame showing servo tick `tick` was drawn into the back
    // buffer: saves it when due.
    void frameDrawn(long tick, int width, int height);

private:
    bool on_ = false;
    long periodTicks_ = 0;
    long lastTick_ = -1;
    std::string folder_;
};
