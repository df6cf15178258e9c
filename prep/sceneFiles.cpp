/*
 * Writes normals as text and matrices in single precision, returning an empty string on success
 * and otherwise a message with the path.
 */
#include "prep/sceneFiles.h"

#include <cstdio>

#include "io/fileHandle.h"
#include "io/matrixFile.h"

std::string writeNormalsFile(const std::string& path, const std::vector<Vec3d>& normals) {
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    bool ok = std::fprintf(f.get(), "%zu\n", normals.size()) > 0;
    // Nine significant digits are enough to restore a float exactly.
    for (const Vec3d& n : normals) ok = ok && std::fprintf(f.get(), "%.9g %.9g %.9g\n", n.x, n.y, n.z) > 0;
    // Flushing here brings out errors of buffered writes while they can still be reported.
    if (!ok || std::fflush(f.get()) != 0) return "cannot write " + path;
    return {};
}

std::string writeFloatMatrix(const std::string& path, const Eigen::MatrixXd& matrix) {
    Eigen::MatrixXf values = matrix.cast<float>();
    if (writeMatrixFloat(path.c_str(), static_cast<int>(values.rows()), static_cast<int>(values.cols()), values.data()) != 0)
        return "cannot write " + path;
    return {};
}
