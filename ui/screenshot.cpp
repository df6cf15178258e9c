#include "ui/screenshot.h"

#include <GL/gl.h>

#include <cstdio>
#include <vector>

bool saveScreenshot(const char* path, int width, int height) {
    if (width <= 0 || height <= 0) {
        std::printf("Error insSaving\n");
        return false;
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    std::printf("File to save to: %s\n", path);
    // Rows are packed tightly whatever the width, so a row never spills into
    // the next one.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The caller has just drawn the frame into the back buffer: the front
    // buffer's contents are not kept by every implementation.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return writePPM(path, width, height, pixels.data());
}
