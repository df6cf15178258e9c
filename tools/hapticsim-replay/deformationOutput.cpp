/*
 * Measures the modal deformation a run produced and saves its reduced coordinates. The measurement
 * multiplies the modal matrix by each tick's coordinates and keeps the longest vertex
 * displacement. The writer sends the same per-tick floats to a matrix file, which appears under
 * its final name only after a complete write.
 */
#include "deformationOutput.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "io/matrixFile.h"

double largestSurfaceDisplacement(const std::vector<float>& modes, int rows, int r, const float* q, int stride,
                                  long ticks) {
    // Row-major copy, so that each vertex reads its 3 r coefficients in a row.
    std::vector<float> byRow(modes.size());
    // With rows = 6 and r = 2, the entry of row 4, column 1 moves from index 10 to index 9.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < r; ++j) byRow[static_cast<std::size_t>(i) * r + j] = modes[static_cast<std::size_t>(j) * rows + i];
    double largest2 = 0.0;
    for (long t = 0; t < ticks; ++t) {
        const float* qt = q + t * stride;
        // Ticks at rest, and ticks that repeat the one before, add nothing.
        if (std::all_of(qt, qt + r, [](float v) { return v == 0.0f; })) continue;
        // Only the first r floats are compared, whatever else the stride holds; t > 0 keeps the
        // look back inside q.
        if (t > 0 && std::equal(qt, qt + r, qt - stride)) continue;
        for (int v = 0; v + 2 < rows; v += 3) {
            double length2 = 0.0;
            for (int a = 0; a < 3; ++a) {
                const float* row = byRow.data() + static_cast<std::size_t>(v + a) * r;
                double u = 0.0;
                for (int j = 0; j < r; ++j) u += static_cast<double>(row[j]) * qt[j];
                length2 += u * u;
            }
            // Squared lengths order the same way as lengths, so one square root at the end is
            // enough.
            largest2 = std::max(largest2, length2);
        }
    }
    return std::sqrt(largest2);
}

int writeReducedCoordinates(const std::string& path, const std::vector<std::string>& inputs, int r,
                            const std::vector<float>& q, long ticks) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // equivalent compares the files themselves, so another spelling or a link is caught too. An
    // output that does not exist yet only sets ec and passes.
    for (const std::string& input : inputs)
        if (fs::equivalent(path, input, ec)) {
            std::printf("Error: --q-out %s would overwrite the input %s.\n", path.c_str(), input.c_str());
            return 1;
        }
    // The process id keeps two simultaneous runs from sharing a temporary file.
    const std::string partial = path + ".partial-" + std::to_string(getpid());
    // The rename runs only after a successful write, and it resets ec, so an error left by the
    // loop above does not count.
    if (writeMatrixFloat(partial.c_str(), r, static_cast<int>(ticks), q.data()) != 0 || (fs::rename(partial, path, ec), ec)) {
        fs::remove(partial, ec);
        std::printf("Error: could not write the reduced coordinates to %s.\n", path.c_str());
        return 1;
    }
    return 0;
}
