/*
 * Transposes a column-major U into zero-padded, aligned rows, so that single vertices go through
 * the three-row kernels and the whole mesh through one BLAS call. The constructor fills the rows
 * before it takes the vertex norms from them; the other methods only read them.
 */
#include "reduced/paddedModalMatrix.h"
#include "reduced/alignedRows.h"
#include "io/floatRounding.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

float euclideanNormBound(const float* x, int n) {
    // Summed in double, so squares of large or tiny floats neither overflow nor vanish before the
    // root is taken.
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += static_cast<double>(x[j]) * x[j];
    return floatAtLeast(std::sqrt(sum));
}

PaddedModalMatrix::PaddedModalMatrix(int numVertices, int numModes, const float* U)
    : numVertices_(numVertices), numModes_(numModes), rowLength_(paddedLength(numModes)) {
    const std::size_t rows = static_cast<std::size_t>(3) * numVertices;
    const std::size_t floats = rows * rowLength_;
    // The 16 spare bytes pay for the alignment shift: an address ending in 8 moves up by 8, an
    // aligned one by 16, and the rows still end inside the block.
    raw_ = std::malloc(floats * sizeof(float) + 16);
    if (raw_ == nullptr) throw std::bad_alloc();
    // Rounded down to 16 then advanced by 16: every row starts 16-byte aligned
    // because R is a multiple of four floats.
    auto address = (reinterpret_cast<std::uintptr_t>(raw_) & ~static_cast<std::uintptr_t>(15)) + 16;
    data_ = reinterpret_cast<float*>(address);
    std::fill(data_, data_ + floats, 0.0f);
    for (std::size_t i = 0; i < rows; ++i)
        for (int j = 0; j < numModes; ++j) data_[i * rowLength_ + j] = U[j * rows + i];
    vertexNorms_.resize(static_cast<std::size_t>(numVertices));
    // A vertex's three rows are consecutive: their Frobenius norm is that of
    // one vector.
    for (int v = 0; v < numVertices; ++v)
        vertexNorms_[static_cast<std::size_t>(v)] = euclideanNormBound(row(3 * v), 3 * rowLength_);
}

// data_ points inside the block, so the address malloc returned is kept for free.
PaddedModalMatrix::~PaddedModalMatrix() { std::free(raw_); }

void PaddedModalMatrix::assembleVertex(int v, const float* q, float* out) const {
    assembleThreeRows(row(3 * v), rowLength_, q, out);
}

void PaddedModalMatrix::projectVertexForce(int v, float fx, float fy, float fz, float* qf) const {
    projectThreeRows(row(3 * v), rowLength_, fx, fy, fz, qf);
}

void PaddedModalMatrix::multiply(const float* q, float* u, float beta) const {
    const int rows = 3 * numVertices_;
    if (rows == 0) return;
    // BLAS sees the stored rows as columns of an R x 3N matrix, so its transpose times q is U q.
    cblas_sgemv(CblasColMajor, CblasTrans, rowLength_, rows, 1.0f, data_, rowLength_, q, 1, beta, u, 1);
}

void PaddedModalMatrix::assemble(const float* q, float* u) const { multiply(q, u, 0.0f); }

void PaddedModalMatrix::assembleAdd(const float* q, float* u) const { multiply(q, u, 1.0f); }
