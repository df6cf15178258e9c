/*
 * Draws into a framebuffer object and brings the picture back as RGB bytes that can be saved as a
 * PPM. The constructor allocates the buffers, bind directs drawing to them, and readRGB fetches
 * the pixels and flips them with flipRows into the top-down order that writePPM expects. The
 * OpenGL calls need the context that owns the buffers to be current, in the destructor as well.
 */
#include "graphics/offscreenTarget.h"

#include "graphics/ppmWriter.h"

#include <algorithm>
#include <cstdio>
#include <string>

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Puts the earlier framebuffer back, so creating a target does not redirect drawing; that
    // takes a call to bind.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

OffscreenTarget::~OffscreenTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

void OffscreenTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

std::vector<unsigned char> OffscreenTarget::readRGB() const {
    // Widening before the multiplication keeps large pictures from overflowing int.
    std::vector<unsigned char> rgb(3 * static_cast<std::size_t>(width_) * height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // The default alignment of 4 would pad rows: at width 5 a row of 15 bytes would take 16, and
    // the read would run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    flipRows(rgb, width_, height_);
    return rgb;
}

void flipRows(std::vector<unsigned char>& rgb, int width, int height) {
    const std::size_t row = 3 * static_cast<std::size_t>(width);
    // Swaps rows from the outside in; with height 5 it swaps 0 with 4 and 1 with 3, and row 2
    // stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgb.begin() + y * row, rgb.begin() + (y + 1) * row, rgb.begin() + (height - 1 - y) * row);
}

bool writePPM(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // The size is tested first, so a buffer that does not match the dimensions is never read and
    // no file is opened for it.
    if (rgb.size() != 3 * static_cast<std::size_t>(width) * height ||
        !writePpmFile(path, header, width, height, rgb.data(), PpmRows::TopDown)) {
        std::printf("Error: could not write %s.\n", path);
        return false;
    }
    return true;
}
