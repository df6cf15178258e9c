/*
 * Writes a caller-supplied header and the pixel rows through an AtomicOutputFile, where an early
 * return skips the commit.
 */
#include "graphics/ppmWriter.h"

#include <cstdio>

#include "io/outputFile.h"

bool writePpmFile(const char* path, const std::string& header, int width, int height, const unsigned char* rgb,
                  PpmRows rows) {
    if (width <= 0 || height <= 0) return false;
    AtomicOutputFile file(path);
    if (!file.file() || std::fwrite(header.data(), 1, header.size(), file.file()) != header.size()) return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; y++) {
        // Bottom-up input is read from its last row: with height 4, y = 0 takes row 3.
        const int source = rows == PpmRows::TopDown ? y : height - 1 - y;
        if (std::fwrite(rgb + rowBytes * source, 1, rowBytes, file.file()) != rowBytes) return false;
    }
    return file.commit();
}
