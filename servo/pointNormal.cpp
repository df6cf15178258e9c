/*
 * Reads one point's stored normal, optionally subtracts a modal correction, and rescales the
 * result to unit length.
 */
#include "servo/pointNormal.h"

#include <cmath>

#include "reduced/paddedModalMatrix.h"

void pointNormal(const float* normals, const PaddedModalMatrix* correction, const float* qFloat, int p, float out[3]) {
    for (int a = 0; a < 3; ++a) out[a] = normals[3 * p + a];
    if (correction != nullptr) {
        alignas(16) float c[4];
        correction->assembleVertex(p, qFloat, c);
        for (int a = 0; a < 3; ++a) out[a] -= c[a];
    }
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A zero length skips the division, which would otherwise produce NaN.
    if (length > 0.0f)
        for (int a = 0; a < 3; ++a) out[a] /= length;
}
