// The PPM writer, apart from the frame-buffer read so it runs without a
// display.

#include <cstdio>
#include <cstring>

#include "io/fileHandle.h"
#include "ui/screenshot.h"

namespace {

// The header is written as text with a carriage return as the single
// whitespace after the maximum value, then the pixels are appended.
bool writeHeader(const char* path, int width, int height) {
    FileHandle file(std::fopen(path, "w"));
    if (!file) return false;
    return std::fprintf(file.get(), "P6\n%d %d\n255%c", width, height, 13) > 0;
}

bool appendTopDown(const char* path, int width, int height, const unsigned char* bottomUpRows) {
    FileHandle file(std::fopen(path, "ab"));
    if (!file) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = height - 1; y >= 0; y--)
        if (std::fwrite(bottomUpRows + rowBytes * y, 1, rowBytes, file.get()) != rowBytes) return false;
    return std::fclose(file.release()) == 0;
}

}  // namespace

bool writePPM(const char* path, int width, int height, const unsigned char* bottomUpRows) {
    bool ok = width > 0 && height > 0 && writeHeader(path, width, height) &&
              appendTopDown(path, width, height, bottomUpRows);
    std::printf(ok ? "File saved successfully\n" : "Error insSaving\n");
    return ok;
}
