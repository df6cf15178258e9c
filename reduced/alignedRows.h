#pragma once
// Products of padded modal rows with a reduced vector: rows of `length`
// floats (a multiple of 4), both 16-byte aligned, the padding zero. Inline,
// because the servo's contact runs them once per point.

#include <xmmintrin.h>

// Lane k accumulates the products of entries k, k+4, k+8, ...; the lanes are
// then summed as (0+2) + (1+3).
inline float dotAligned(const float* row, const float* q, int length) {
    __m128 sum = _mm_setzero_ps();
    for (int j = 0; j < length; j += 4) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(row + j), _mm_load_ps(q + j)));
    __m128 pairs = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));  // lanes 0+2, 1+3
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

// out[0..2] = the three consecutive rows at `rows` times q; out[3] = 0.
inline void assembleThreeRows(const float* rows, int length, const float* q, float* out) {
    out[0] = dotAligned(rows, q, length);
    out[1] = dotAligned(rows + length, q, length);
    out[2] = dotAligned(rows + 2 * length, q, length);
    out[3] = 0.0f;
}

// qf[j] += fx * rows[j] + fy * rows[length + j] + fz * rows[2 length + j]
// for all j < length.
inline void projectThreeRows(const float* rows, int length, float fx, float fy, float fz, float* qf) {
    const float* ry = rows + length;
    const float* rz = ry + length;
    for (int j = 0; j < length; ++j) qf[j] += fx * rows[j] + fy * ry[j] + fz * rz[j];
}
