#include "device/trajectory.h"

#include <cmath>
#include <cstdio>

#include "io/matrixFile.h"

namespace {

// How far a float rotation may stray from orthonormal: far above the
// rounding of a recorded pose, far below any visible shear or scale.
constexpr double kRotationTolerance = 1e-3;

// The largest deviation of RᵀR from the identity and of det R from 1, for
// the rotation part of a column-major 4x4 transform (R(i, j) = T[4j + i]);
// the matrix reader has refused values that are not finite.
double rotationError(const float* T) {
    auto R = [T](int i, int j) { return static_cast<double>(T[4 * j + i]); };
    double error = 0.0;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot = R(0, a) * R(0, b) + R(1, a) * R(1, b) + R(2, a) * R(2, b);
            error = std::fmax(error, std::fabs(dot - (a == b ? 1.0 : 0.0)));
        }
    const double det = R(0, 0) * (R(1, 1) * R(2, 2) - R(1, 2) * R(2, 1)) -
                       R(0, 1) * (R(1, 0) * R(2, 2) - R(1, 2) * R(2, 0)) +
                       R(0, 2) * (R(1, 0) * R(2, 1) - R(1, 1) * R(2, 0));
    return std::fmax(error, std::fabs(det - 1.0));
}

}  // namespace

int Trajectory::load(const char* path) {
    int rows = 0, columns = 0;
    std::vector<float> data;
    if (readMatrixFloat(path, rows, columns, data) != 0) return 1;
    if ((rows != 16 && rows != 30) || columns < 1) {
        std::printf("Error: trajectory file %s has %d rows and %d frames; expected 16 or 30 rows and at least one frame.\n",
                    path, rows, columns);
        return 1;
    }
    // A pose whose rotation part is sheared, scaled or mirrored would be
    // played as a device orientation no handle can take.
    for (int k = 0; k < columns; ++k) {
        const double error = rotationError(data.data() + static_cast<long>(k) * rows);
        if (error > kRotationTolerance) {
            std::printf("Error: trajectory file %s, frame %d: the rotation part is not a rotation (off by %g, "
                        "tolerance %g).\n",
                        path, k, error, kRotationTolerance);
            return 1;
        }
    }
    data_ = std::move(data);
    frameFloats_ = rows;
    numFrames_ = columns;
    return 0;
}
