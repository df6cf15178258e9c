#pragma once
// The coupling's previous decomposition, kept as the reference the current
// one must agree with: a cyclic Jacobi eigen-decomposition of A^T A (pairs
// of columns of A V rotated until orthogonal), the singular values as the
// column lengths of A V. Same arguments and results as couplingSvd; returns
// the number of rotations still needed when the rotations did not settle.
int jacobiReferenceSvd(int n, const float* a, double* sigma, double* U, double* V);
