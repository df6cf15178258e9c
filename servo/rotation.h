#pragma once
// Rotations and quaternions of the servo loop: 3x3 single-precision
// matrices stored row-major, quaternions (w, x, y, z).

struct Quaternion {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

// (a ⊗ b) = (a.w b.w - a.v·b.v, a.w b.v + b.w a.v + a.v × b.v).
Quaternion operator*(const Quaternion& a, const Quaternion& b);
inline Quaternion conj(const Quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

// The unit quaternion of a rotation matrix R (row-major); for a negative
// trace the largest diagonal entry picks the formula, ties to the lower index.
Quaternion quaternionFromMatrix(const float R[9]);
// The rotation matrix (row-major) of a unit quaternion.
void matrixFromQuaternion(const Quaternion& q, float R[9]);

// C = A B and C = A^T B for 3x3 row-major matrices; C may not alias A or B.
void multiply3x3(const float A[9], const float B[9], float C[9]);
void multiplyTransposed3x3(const float A[9], const float B[9], float C[9]);
// y = A x and y = A^T x.
void multiplyVector3(const float A[9], const float x[3], float y[3]);
void multiplyTransposedVector3(const float A[9], const float x[3], float y[3]);

inline void setIdentity3x3(float A[9]) {
    for (int k = 0; k < 9; ++k) A[k] = (k % 4 == 0) ? 1.0f : 0.0f;
}

// Rotation (row-major, R(i, j) = T[4j + i]) and position of a 4x4
// column-major transform, and the reverse.
void splitTransform(const float T[16], float R[9], float p[3]);
void joinTransform(const float R[9], const float p[3], float T[16]);
