/*
 * Converts rotations between 3x3 matrices, quaternions and 4x4 transforms, and composes or applies
 * them. The 3x3 matrices are row-major and the transforms column-major, so splitTransform and
 * joinTransform swap the index order. Nothing here renormalises its input or result.
 */
#include "servo/rotation.h"

#include <cmath>

Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z),
            a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y),
            a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x)};
}

// Each branch takes the square root for a component of magnitude at least 0.5 when R is a
// rotation, so dividing by s stays well conditioned. A half turn about x has diagonal (1, -1, -1):
// t = -1, i = 0, s = 2, giving x = 1 and w = 0.
Quaternion quaternionFromMatrix(const float R[9]) {
    auto r = [R](int i, int j) { return R[3 * i + j]; };
    Quaternion q;
    const float t = r(0, 0) + r(1, 1) + r(2, 2);
    if (t >= 0.0f) {
        const float s = std::sqrt(t + 1.0f), k = 0.5f / s;
        q.w = 0.5f * s;
        q.x = (r(2, 1) - r(1, 2)) * k;
        q.y = (r(0, 2) - r(2, 0)) * k;
        q.z = (r(1, 0) - r(0, 1)) * k;
        return q;
    }
    int i = 0;
    if (r(1, 1) > r(0, 0)) i = 1;
    // Compares with the winner so far, not with entry 0, so i ends at the largest of the three.
    if (r(2, 2) > r(i, i)) i = 2;
    if (i == 0) {
        const float s = std::sqrt(r(0, 0) - (r(1, 1) + r(2, 2)) + 1.0f), k = 0.5f / s;
        q.x = 0.5f * s;
        q.y = (r(0, 1) + r(1, 0)) * k;
        q.z = (r(2, 0) + r(0, 2)) * k;
        q.w = (r(2, 1) - r(1, 2)) * k;
    } else if (i == 1) {
        const float s = std::sqrt(r(1, 1) - (r(0, 0) + r(2, 2)) + 1.0f), k = 0.5f / s;
        q.y = 0.5f * s;
        q.z = (r(2, 1) + r(1, 2)) * k;
        q.x = (r(1, 0) + r(0, 1)) * k;
        q.w = (r(0, 2) - r(2, 0)) * k;
    } else {
        const float s = std::sqrt(r(2, 2) - (r(1, 1) + r(0, 0)) + 1.0f), k = 0.5f / s;
        q.z = 0.5f * s;
        q.x = (r(2, 0) + r(0, 2)) * k;
        q.y = (r(2, 1) + r(1, 2)) * k;
        q.w = (r(1, 0) - r(0, 1)) * k;
    }
    return q;
}

// Every term is a product of two components, so q and -q give the same matrix. The formula relies
// on unit length; another length gives no rotation.
void matrixFromQuaternion(const Quaternion& q, float R[9]) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    R[0] = 1 - 2 * y * y - 2 * z * z;
    R[1] = 2 * x * y - 2 * w * z;
    R[2] = 2 * x * z + 2 * w * y;
    R[3] = 2 * x * y + 2 * w * z;
    R[4] = 1 - 2 * x * x - 2 * z * z;
    R[5] = 2 * y * z - 2 * w * x;
    R[6] = 2 * x * z - 2 * w * y;
    R[7] = 2 * w * x + 2 * y * z;
    R[8] = 1 - 2 * x * x - 2 * y * y;
}

void multiply3x3(const float A[9], const float B[9], float C[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
}

// A[i], A[3 + i] and A[6 + i] are column i of A, so no transpose is formed. For a rotation A this
// applies its inverse.
void multiplyTransposed3x3(const float A[9], const float B[9], float C[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            C[3 * i + j] = A[i] * B[j] + A[3 + i] * B[3 + j] + A[6 + i] * B[6 + j];
}

// y must not be x: y[0] is written before x[0] is read for the next row.
void multiplyVector3(const float A[9], const float x[3], float y[3]) {
    for (int i = 0; i < 3; ++i) y[i] = A[3 * i] * x[0] + A[3 * i + 1] * x[1] + A[3 * i + 2] * x[2];
}

void multiplyTransposedVector3(const float A[9], const float x[3], float y[3]) {
    for (int i = 0; i < 3; ++i) y[i] = A[i] * x[0] + A[3 + i] * x[1] + A[6 + i] * x[2];
}

void splitTransform(const float T[16], float R[9], float p[3]) {
    // Row 0, column 1 is R[1] but T[4].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[3 * i + j] = T[4 * j + i];
    for (int a = 0; a < 3; ++a) p[a] = T[12 + a];
}

void joinTransform(const float R[9], const float p[3], float T[16]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) T[4 * j + i] = R[3 * i + j];
        T[12 + i] = p[i];
        // Clears the bottom row at 3, 7 and 11; T[15] is set after the loop.
        T[4 * i + 3] = 0.0f;
    }
    T[15] = 1.0f;
}
