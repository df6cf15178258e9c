#include "servo/symmetricJacobi.h"

#include "reduced/vectorDispatch.h"

#include <cfloat>
#include <cmath>

namespace {

// A start whose off-diagonal part is larger than this fraction of the matrix
// needs more sweeps than the QL iteration needs rotations.
constexpr double kCloseEnough = 1e-2;
// Quadratic convergence from a close start: off-diagonal 1e-2 -> 1e-4 ->
// 1e-8 -> 1e-16 of the matrix, then a sweep that finds nothing to rotate.
constexpr int kMaxSweeps = 6;
// Rotations whose angle is small come from series instead of two square
// roots and three divisions. With u = g / h (g the entry to remove, h the
// difference of its diagonal entries, tan 2phi = 2u) the tangent is
// t = u - u^3 + 2u^5 - 5u^7 + 14u^9 - ... and, with w = u^2, the cosine
// c = 1 - w/2 + 11w^2/8 - 69w^3/16 + 1843w^4/128 - 12767w^5/256 + ...; both
// from u alone, so they are computed side by side. The cosine is kept to
// rounding (below |u| = 1e-2 the first term left out is under 1e-18, below
// 1e-4 under 1e-23), so every rotation stays orthogonal; the tangent's
// first term left out only leaves a residue far below the entry, for the
// next sweep.
constexpr double kSmallAngle = 1e-2;
constexpr double kTinyAngle = 1e-4;

// The rotation that zeroes g = M[p][q], h = M[q][q] - M[p][p]: its tangent
// and cosine.
[[gnu::always_inline]] inline void rotationFor(double g, double h, double& t, double& c) {
    if (std::abs(g) < kTinyAngle * std::abs(h)) {
        const double u = g / h, w = u * u;
        t = u - u * w;
        c = 1.0 + w * (-0.5 + w * 1.375);
    } else if (std::abs(g) < kSmallAngle * std::abs(h)) {
        const double u = g / h, w = u * u;
        t = u * (1.0 + w * (-1.0 + w * (2.0 + w * (-5.0 + w * 14.0))));
        c = 1.0 + w * (-0.5 + w * (1.375 + w * (-4.3125 + w * 14.3984375)));
    } else {
        const double theta = 0.5 * h / g;
        t = 1.0 / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
        if (theta < 0.0) t = -t;
        c = 1.0 / std::sqrt(t * t + 1.0);
    }
}

// Inlined into each of the dispatcher's copies, so the series and the
// rotations use fused multiply-adds where the processor has them.
template <int N>
[[gnu::always_inline]] inline bool jacobi(const float* a, const double start[N][N], double W[N][N]) {
    // M = S A^T A S^T = B^T B with B = A S^T, the start S's vectors as its
    // rows: A^T A in the start's basis without forming A^T A.
    double B[N][N], M[N][N];
    for (int k = 0; k < N; k++)
        for (int q = 0; q < N; q++) {
            double s = 0.0;
            for (int m = 0; m < N; m++) s += double(a[k + N * m]) * start[q][m];
            B[k][q] = s;
        }
    double total = 0.0, off = 0.0;
    for (int p = 0; p < N; p++)
        for (int q = p; q < N; q++) {
            double s = 0.0;
            for (int k = 0; k < N; k++) s += B[k][p] * B[k][q];
            M[p][q] = M[q][p] = s;
            total += (p == q ? 1.0 : 2.0) * s * s;
            if (p != q) off += 2.0 * s * s;
        }
    if (!(off <= kCloseEnough * kCloseEnough * total)) return false;
    for (int p = 0; p < N; p++)
        for (int k = 0; k < N; k++) W[p][k] = start[p][k];
    // An absolute tolerance: entries within rounding of the largest
    // eigenvalue stay, as they do in the QL iteration, so a cluster of
    // (nearly) zero eigenvalues cannot keep the sweeps going.
    const double tolerance = DBL_EPSILON * std::sqrt(total);
    for (int sweep = 0; sweep < kMaxSweeps; sweep++) {
        bool rotated = false;
        // Row by row: each rotation starts from the entries the one before
        // it has just made smaller, which settles in fewer sweeps than
        // orders that overlap independent rotations.
        for (int p = 0; p + 1 < N; p++)
            for (int q = p + 1; q < N; q++) {
                const double g = M[p][q];
                if (std::abs(g) <= tolerance) continue;
                rotated = true;
                double t, c;
                rotationFor(g, M[q][q] - M[p][p], t, c);
                const double s = t * c;
                M[p][p] -= t * g;
                M[q][q] += t * g;
                M[p][q] = M[q][p] = 0.0;
                for (int r = 0; r < N; r++) {
                    if (r == p || r == q) continue;
                    const double mp = M[r][p], mq = M[r][q];
                    M[r][p] = M[p][r] = c * mp - s * mq;
                    M[r][q] = M[q][r] = s * mp + c * mq;
                }
                for (int k = 0; k < N; k++) {
                    const double wp = W[p][k], wq = W[q][k];
                    W[p][k] = c * wp - s * wq;
                    W[q][k] = s * wp + c * wq;
                }
            }
        if (!rotated) return true;
    }
    return false;
}

}  // namespace

HAPTICSIM_WIDEST_VECTORS
bool jacobiFromStart(int n, const float* a, const double* start, double* vectors) {
    if (n == 3)
        return jacobi<3>(a, reinterpret_cast<const double(*)[3]>(start), reinterpret_cast<double(*)[3]>(vectors));
    return jacobi<6>(a, reinterpret_cast<const double(*)[6]>(start), reinterpret_cast<double(*)[6]>(vectors));
}
