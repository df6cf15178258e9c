/*
 * Writes drawn frames to numbered PPM files in two ways: FrameDump under a running counter,
 * FrameCapture spaced by servo ticks. A successful start creates the folder and turns either one
 * on, and the first failed write turns it off again. FrameCapture reads the back buffer, so
 * frameDrawn has to run after the drawing and before the buffer swap.
 */
#include "ui/frameDump.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <system_error>

#include "graphics/glHeaders.h"
#include "graphics/offscreenTarget.h"
#include "ui/screenshot.h"

bool FrameDump::start(const char* folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        std::printf("Error: cannot create the frame folder %s (%s). Frame dumping stays off.\n", folder,
                    error ? error.message().c_str() : "not a folder");
        return false;
    }
    folder_ = folder;
    // A second dump into the same folder reuses the file names from frame0000.ppm on.
    counter_ = 0;
    on_ = true;
    return true;
}

std::string FrameDump::framePath(int n) const {
    char name[32];
    // The width pads but does not cut: frame 12345 becomes /frame12345.ppm, which still fits the
    // array.
    std::snprintf(name, sizeof name, "/frame%04d.ppm", n);
    return folder_ + name;
}

void FrameDump::saveFrame(int width, int height) {
    std::string path = framePath(counter_);
    std::printf("Saving image: %s.\n", path.c_str());
    if (!saveScreenshot(path.c_str(), width, height)) {
        std::printf("Error: frame %s could not be written. Frame dumping stopped.\n", path.c_str());
        on_ = false;
        return;
    }
    // Counted only after a successful write, so the numbers on disk have no gaps.
    counter_++;
}

namespace {
constexpr const char* kCaptureVariable = "HAPTICSIM_CAPTURE_TICKS";
constexpr const char* kCaptureFolder = "capture";

// The back buffer, just drawn, as RGB rows from the top.
std::vector<unsigned char> readBackBuffer(int width, int height) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // Rows must be packed tightly to match the vector's size. With OpenGL's default alignment of
    // 4, a 5-pixel row of 15 bytes would take 16 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // OpenGL delivers the bottom row first, while the image file starts at the top.
    flipRows(rgb, width, height);
    return rgb;
}
}  // namespace

bool FrameCapture::startFromEnvironment() {
    const char* value = std::getenv(kCaptureVariable);
    if (value == nullptr) return false;
    char* end = nullptr;
    const long period = std::strtol(value, &end, 10);
    // Refuses text without leading digits (end == value), trailing characters as in "10ms", and
    // periods of zero or less.
    if (end == value || *end != '\0' || period <= 0) {
        std::printf("Error: %s must be a positive number of servo ticks, not \"%s\". Frame capture stays off.\n",
                    kCaptureVariable, value);
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(kCaptureFolder, error);
    if (error || !std::filesystem::is_directory(kCaptureFolder)) {
        std::printf("Error: cannot create the capture folder %s. Frame capture stays off.\n", kCaptureFolder);
        return false;
    }
    folder_ = kCaptureFolder;
    periodTicks_ = period;
    on_ = true;
    std::printf("Capturing a frame every %ld servo ticks into %s/.\n", period, kCaptureFolder);
    return true;
}

void FrameCapture::frameDrawn(long tick, int width, int height) {
    // lastTick_ starts at -1, so the first drawn frame is due at once. With a period of 100 and
    // the last save at tick 250, tick 349 is skipped and tick 350 is saved.
    if (!on_ || width <= 0 || height <= 0 || (lastTick_ >= 0 && tick - lastTick_ < periodTicks_)) return;
    char name[32];
    std::snprintf(name, sizeof name, "/tick%07ld.ppm", tick);
    const std::string path = folder_ + name;
    if (!writePPM(path.c_str(), width, height, readBackBuffer(width, height))) {
        std::printf("Error: frame capture stopped.\n");
        on_ = false;
        return;
    }
    lastTick_ = tick;
}
