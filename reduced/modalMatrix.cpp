/*
 * Multiplies its own column-major copy of U by reduced coordinates, through BLAS for the whole
 * mesh or by walking one vertex's three rows across the columns.
 */
#include "reduced/modalMatrix.h"

#include <cblas.h>

#include <algorithm>
#include <cstddef>

ModalMatrix::ModalMatrix(int numVertices, int numModes, const double* U)
    : numVertices_(numVertices),
      numModes_(numModes),
      U_(U, U + static_cast<std::size_t>(3) * numVertices * numModes) {}

void ModalMatrix::assemble(const double* q, double* u) const {
    const int rows = 3 * numVertices_;
    if (rows == 0) return;
    if (numModes_ == 0) {  // BLAS would leave u untouched
        std::fill(u, u + rows, 0.0);
        return;
    }
    cblas_dgemv(CblasColMajor, CblasNoTrans, rows, numModes_, 1.0, U_.data(), rows, q, 1, 0.0, u, 1);
}

void ModalMatrix::addVertexDisplacement(int v, const double* q, double& x, double& y, double& z) const {
    // Column-major storage puts the next mode's entries for v 3N doubles further on: with N = 100
    // and v = 2, mode j starts at 300 j + 6.
    const std::size_t stride = static_cast<std::size_t>(3) * numVertices_;
    const double* column = U_.data() + 3 * static_cast<std::size_t>(v);
    for (int j = 0; j < numModes_; ++j, column += stride) {
        x += column[0] * q[j];
        y += column[1] * q[j];
        z += column[2] * q[j];
    }
}
