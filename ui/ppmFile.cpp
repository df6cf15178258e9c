// The screenshot's PPM form, apart from the frame-buffer read so it runs
// without a display.

#include <cstdio>
#include <string>

#include "graphics/ppmWriter.h"
#include "ui/screenshot.h"

bool writePPM(const char* path, int width, int height, const unsigned char* bottomUpRows) {
    // A carriage return is the single whitespace after the maximum value.
    char header[48];
    std::snprintf(header, sizeof header, "P6\n%d %d\n255%c", width, height, 13);
    const bool ok = writePpmFile(path, header, width, height, bottomUpRows, PpmRows::BottomUp);
    std::printf(ok ? "File saved successfully\n" : "Error insSaving\n");
    return ok;
}
