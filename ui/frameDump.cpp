#include "ui/frameDump.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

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
    counter_ = 0;
    on_ = true;
    return true;
}

std::string FrameDump::framePath(int n) const {
    char name[32];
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
    counter_++;
}
