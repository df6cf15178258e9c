#pragma once
// The singular value decomposition of the coupling's small systems (3x3 and
// 6x6) by Jacobi rotations in double precision: pairs of columns of A V are
// rotated until they are orthogonal, so that A V = U diag(sigma). The
// rotations work on the Gram matrix A^T A, formed in double from the float
// entries (every product exact); a singular value s comes out within about
// 1e-16 sigma_0^2 / s, far inside single precision for every value the rank
// test can keep. A few sweeps of 15 rotations replace a general LAPACK
// decomposition on every servo tick.

// a: n x n single-precision column-major (n = 3 or 6). On return sigma
// holds the singular values in decreasing order, U and V the left and right
// singular vectors as the columns of n x n column-major arrays (a column of
// U whose singular value is zero is zero). Returns 0, or the number of
// rotations still needed when the rotations did not settle: all of a sweep's
// for a matrix holding a value that is not finite.
int jacobiSvd(int n, const float* a, double* sigma, double* U, double* V);
