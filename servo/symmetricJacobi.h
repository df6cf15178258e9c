#pragma once
// Cyclic Jacobi rotations on a small symmetric matrix that a known basis
// already nearly diagonalises: the coupling's Gram matrix changes little
// from one tick to the next, so the previous tick's eigenvectors leave
// off-diagonal entries a small fraction of the matrix, and two or three
// sweeps of rotations, most of them small-angle ones without a square root,
// settle it. Started from an arbitrary basis it is slower than the
// tridiagonal QL iteration, so it refuses a start that is not close.

// The matrix is the Gram matrix G = A^T A of a: n x n single precision,
// column-major, n = 3 or 6; it is only ever formed in the start's basis.
// start: n orthonormal vectors (row i is vector i). On success vectors
// holds n orthonormal eigenvectors of G (row i is vector i, in no
// particular order) and true is returned. False when the start leaves the
// off-diagonal part above a hundredth of G (by Frobenius norm) or the
// sweeps did not settle; vectors is then unspecified.
bool jacobiFromStart(int n, const float* a, const double* start, double* vectors);
