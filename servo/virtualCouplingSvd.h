#pragma once
// The singular value decomposition of the coupling's small systems (3x3 and
// 6x6) by one-sided Jacobi rotations in double precision: the columns of A
// are rotated pairwise until they are orthogonal, so that A V = U diag(s).
// A few sweeps of 15 rotations at most replace a general LAPACK
// decomposition on every servo tick, and the small singular values, which
// decide the rank, come out to their full relative accuracy.

// a: n x n single-precision column-major (n = 3 or 6). On return sigma
// holds the singular values in decreasing order, U and V the left and right
// singular vectors as the columns of n x n column-major arrays (a column of
// U whose singular value is zero is zero). Returns 0, or the number of
// rotations still needed when the rotations did not settle: all of a sweep's
// for a matrix holding a value that is not finite.
int jacobiSvd(int n, const float* a, double* sigma, double* U, double* V);
