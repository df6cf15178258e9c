#pragma once
// The singular value decomposition of the coupling's small systems (3x3 and
// 6x6) in double precision, from the symmetric eigenproblem of the Gram
// matrix G = A^T A: G is reduced to tridiagonal form by Householder
// reflections and diagonalised by the implicit QL iteration, which gives V;
// the singular values are then the lengths of the columns of A V, and U
// those columns normalised. G is formed in double from the float entries
// (every product exact), so a singular value s comes out within about
// 1e-16 sigma_0^2 / s, far inside single precision for every value the rank
// test can keep. The QL iteration needs 30 to 50 plane rotations where
// cyclic Jacobi sweeps from the identity needed 75 to 90, and it settles on
// nearly rank-deficient systems, where one-sided Jacobi sweeps met rounding
// noise and never did. Used only on ticks that the full-rank shortcut below
// refuses. On consecutive such ticks the previous tick's right singular
// vectors nearly diagonalise G, and a few Jacobi sweeps from them
// (servo/symmetricJacobi.h) settle faster than the QL iteration starts.

// The right singular vectors of the last decomposition, the start of the
// next one; n = 0 when there is none (or it was of the other size).
struct CouplingSvdStart {
    int n = 0;
    double V[36];
};

// a: n x n single-precision column-major (n = 3 or 6). On return sigma
// holds the singular values in decreasing order, U and V the left and right
// singular vectors as the columns of n x n column-major arrays (a column of
// U whose singular value is zero is zero). Returns 0, or n (n - 1) / 2 when
// the decomposition failed: for a matrix holding a value that is not
// finite, or an iteration that did not settle.
int couplingSvd(int n, const float* a, double* sigma, double* U, double* V);
// The same, from start when it is close (else as above); start receives V.
// A run is still the same bit for bit from one time to the next: the start
// depends only on the systems decomposed before.
int couplingSvd(int n, const float* a, CouplingSvdStart& start, double* sigma, double* U, double* V);

// Its last stage, given the right singular vectors in any order (row i of
// the n x n rightVectors is vector i): sigma, U and V as above.
void singularValuesFromRightVectors(int n, const float* a, const double* rightVectors, double* sigma, double* U,
                                    double* V);

// The solve without a decomposition for the usual tick, where the system is
// well inside full rank: when every singular value of a (n x n column-major,
// n = 3 or 6) is above threshold, x = A^-1 b and true; otherwise, or when a
// holds a value that is not finite, false and x untouched. Which way a
// singular value within rounding of the threshold goes may differ from the
// decomposition's, by about 1e-16 sigma_0^2 / threshold.
bool solveAboveThreshold(int n, const float* a, const float* b, float threshold, float* x);
