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
