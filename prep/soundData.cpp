/*
 * Writes a scene's sound data into one folder: four matrices of doubles, then a text list of
 * nearest vertices. Amplitudes and decay times are derived here from the frequencies. The first
 * failure ends the work with its reason and leaves the files already written in place.
 */
#include "prep/soundData.h"

#include <cstdio>

#include "io/fileHandle.h"
#include "io/matrixFile.h"

namespace {
// Only the corners of the point's own triangle compete; at equal distance the earlier corner
// stays.
std::string writeNearestNeighbours(const std::string& path, const PointShell& shell, const TetSurface& surface) {
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    bool ok = std::fprintf(f.get(), "Num entries: %d\n", shell.size()) > 0;
    for (int p = 0; p < shell.size(); ++p) {
        const auto& corners = surface.triangles[shell.triangle[p]];
        int nearest = corners[0];
        for (int c : corners)
            if (norm2(surface.positions[c] - shell.positions[p]) < norm2(surface.positions[nearest] - shell.positions[p]))
                nearest = c;
        ok = ok && std::fprintf(f.get(), "%d\n", nearest) > 0;
    }
    // Flushing brings out write errors still hidden in the buffer.
    if (!ok || std::fflush(f.get()) != 0) return "cannot write " + path;
    return {};
}
}  // namespace

std::string writeSoundFiles(const std::string& dir, const Eigen::MatrixXd& surfaceModes,
                            const Eigen::VectorXd& frequencies, const PointShell& shell, const TetSurface& surface) {
    // Higher modes ring more softly and die away sooner, as struck objects do.
    Eigen::VectorXd amplitudes = frequencies(0) / frequencies.array();
    // Frequencies 100, 200 and 400 give amplitudes 1, 0.5, 0.25 and decay times 1.5, 0.75, 0.375.
    Eigen::VectorXd decayTimes = 1.5 * frequencies(0) / frequencies.array();
    struct Output {
        const char* name;
        // Held as a matrix, so that the vectors become single columns and one loop writes all
        // four.
        const Eigen::MatrixXd matrix;
    } outputs[] = {{"sound.modes", surfaceModes},
                   {"sound.frequencies", frequencies},
                   {"sound.amplitudes", amplitudes},
                   {"sound.decayTimes", decayTimes}};
    for (const Output& o : outputs) {
        std::string path = dir + "/" + o.name;
        if (writeMatrixDouble(path.c_str(), static_cast<int>(o.matrix.rows()), static_cast<int>(o.matrix.cols()),
                              o.matrix.data()) != 0)
            return "cannot write " + path;
    }
    return writeNearestNeighbours(dir + "/sound.nearestNeighbors", shell, surface);
}
