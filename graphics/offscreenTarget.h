#pragma once
// An off-screen picture to draw into: a framebuffer object with an 8-bit RGBA
// colour buffer and a depth buffer, read back as RGB rows, top row first.

#include "graphics/glHeaders.h"

#include <vector>

class OffscreenTarget {
public:
    // Needs a current GL context; `ok()` says whether the buffers are usable.
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Makes the target the draw and read buffer, with a viewport covering it.
    void bind() const;
    // width * height * 3 bytes, top row first (as a PPM holds them).
    std::vector<unsigned char> readRGB() const;

private:
    int width_, height_;
    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    bool ok_ = false;
};

// Turns width x height RGB rows upside down (GL reads them bottom up).
void flipRows(std::vector<unsigned char>& rgb, int width, int height);

// Writes a binary PPM; false (after a message) when the file cannot be written.
bool writePPM(const char* path, int width, int height, const std::vector<unsigned char>& rgb);
