#include "servo/virtualCouplingSvd.h"

#include "servo/symmetricJacobi.h"

#include <cfloat>
#include <cmath>

namespace {

// Settles in one to three iterations per eigenvalue; a tridiagonal matrix
// that needs more than this does not come from a finite 6x6 system.
constexpr int kMaxIterations = 30;

// G = Q T Q^T with T tridiagonal: diagonal d, off-diagonal e (e[i] couples
// i and i + 1, e[N - 1] = 0). Q[j] is column j of Q. G is overwritten.
template <int N>
void tridiagonalise(double G[N][N], double d[N], double e[N], double Q[N][N]) {
    for (int j = 0; j < N; j++)
        for (int k = 0; k < N; k++) Q[j][k] = j == k ? 1.0 : 0.0;
    for (int k = 0; k + 2 < N; k++) {
        // The reflection H = I - beta v v^T on rows and columns k + 1 ..
        // that zeroes column k below its subdiagonal.
        double v[N], below = 0.0;
        for (int i = k + 2; i < N; i++) {
            v[i] = G[i][k];
            below += v[i] * v[i];
        }
        if (below == 0.0) continue;
        const double x = G[k + 1][k];
        const double length = std::sqrt(x * x + below);
        const double alpha = x >= 0 ? -length : length;
        v[k + 1] = x - alpha;
        const double beta = 2.0 / (v[k + 1] * v[k + 1] + below);
        // G <- H G H = G - v w^T - w v^T with w = p - (beta/2)(v.p) v,
        // p = beta G v, on the trailing block.
        double p[N], vp = 0.0;
        for (int i = k + 1; i < N; i++) {
            double s = 0.0;
            for (int j = k + 1; j < N; j++) s += G[i][j] * v[j];
            p[i] = beta * s;
            vp += v[i] * p[i];
        }
        for (int i = k + 1; i < N; i++) p[i] -= 0.5 * beta * vp * v[i];
        for (int i = k + 1; i < N; i++)
            for (int j = k + 1; j < N; j++) G[i][j] -= v[i] * p[j] + p[i] * v[j];
        G[k + 1][k] = G[k][k + 1] = alpha;
        for (int i = k + 2; i < N; i++) G[i][k] = G[k][i] = 0.0;
        // Q <- Q H.
        for (int r = 0; r < N; r++) {
            double s = 0.0;
            for (int j = k + 1; j < N; j++) s += Q[j][r] * v[j];
            s *= beta;
            for (int j = k + 1; j < N; j++) Q[j][r] -= s * v[j];
        }
    }
    for (int i = 0; i < N; i++) {
        d[i] = G[i][i];
        e[i] = i + 1 < N ? G[i + 1][i] : 0.0;
    }
}

// The implicit QL iteration with Wilkinson-type shifts on the tridiagonal
// (d, e); Z's columns (Z[j]) are turned with every rotation, so starting
// from Q they end as the eigenvectors of G, d as its eigenvalues. Returns
// false when an eigenvalue did not settle.
template <int N>
bool diagonalise(double d[N], double e[N], double Z[N][N]) {
    for (int l = 0; l < N; l++) {
        for (int iteration = 0;; iteration++) {
            // The first negligible off-diagonal at or after l splits the matrix.
            int m = l;
            while (m + 1 < N && std::abs(e[m]) > DBL_EPSILON * (std::abs(d[m]) + std::abs(d[m + 1]))) m++;
            if (m == l) break;
            if (iteration == kMaxIterations) return false;
            // The shift: the eigenvalue of the leading 2x2 block nearer d[l].
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::sqrt(g * g + 1.0);
            g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
            double s = 1.0, c = 1.0, p = 0.0;
            bool underflow = false;
            for (int i = m - 1; i >= l; i--) {
                const double f = s * e[i], b = c * e[i];
                r = std::sqrt(f * f + g * g);
                e[i + 1] = r;
                if (r == 0.0) {
                    // The rotation underflowed: the matrix already splits here.
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    underflow = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                for (int k = 0; k < N; k++) {
                    const double zi = Z[i][k], zj = Z[i + 1][k];
                    Z[i + 1][k] = s * zi + c * zj;
                    Z[i][k] = c * zi - s * zj;
                }
            }
            if (underflow) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
    return true;
}

template <int N>
bool allFinite(const float* a) {
    bool finite = true;
    for (int k = 0; k < N * N; k++) finite &= std::isfinite(a[k]);
    return finite;
}

// G = A^T A (products of float entries are exact in double).
template <int N>
void gram(const float* a, double G[N][N]) {
    for (int i = 0; i < N; i++)
        for (int j = i; j < N; j++) {
            double s = 0;
            for (int k = 0; k < N; k++) s += double(a[N * i + k]) * double(a[N * j + k]);
            G[i][j] = G[j][i] = s;
        }
}

// start: null, or right singular vectors to try the Jacobi sweeps from.
template <int N>
int decompose(const float* a, const double* start, double* sigma, double* U, double* V) {
    constexpr int kFailed = N * (N - 1) / 2;
    // The iteration would never settle on a value that is not finite.
    if (!allFinite<N>(a)) return kFailed;
    double vectors[N][N];
    // V is column-major with column i the i-th vector: its rows in the
    // layout jacobiFromStart takes.
    if (start == nullptr || !jacobiFromStart(N, a, start, &vectors[0][0])) {
        double G[N][N], d[N], e[N];
        gram<N>(a, G);
        tridiagonalise<N>(G, d, e, vectors);
        if (!diagonalise<N>(d, e, vectors)) return kFailed;
    }
    singularValuesFromRightVectors(N, a, &vectors[0][0], sigma, U, V);
    return 0;
}

// sigma_min(A) > t exactly when G - t^2 I is positive definite, which its
// Cholesky factorisation finds out with a few square roots; then x = A^-1 b
// by Gaussian elimination with partial pivoting, in double.
template <int N>
bool solveAboveThreshold(const float* a, const float* b, float threshold, float* x) {
    if (!allFinite<N>(a)) return false;
    double G[N][N];
    gram<N>(a, G);
    const double t2 = double(threshold) * double(threshold);
    double L[N][N];
    for (int j = 0; j < N; j++) {
        double pivot = G[j][j] - t2;
        for (int k = 0; k < j; k++) pivot -= L[j][k] * L[j][k];
        if (!(pivot > 0.0)) return false;
        const double diagonal = std::sqrt(pivot), inverse = 1.0 / diagonal;
        for (int i = j + 1; i < N; i++) {
            double s = G[i][j];
            for (int k = 0; k < j; k++) s -= L[i][k] * L[j][k];
            L[i][j] = s * inverse;
        }
        L[j][j] = diagonal;
    }
    double M[N][N + 1];  // rows of [A | b]
    for (int i = 0; i < N; i++) {
        for (int j = 0; j < N; j++) M[i][j] = a[i + N * j];
        M[i][N] = b[i];
    }
    for (int j = 0; j < N; j++) {
        int p = j;
        for (int i = j + 1; i < N; i++)
            if (std::abs(M[i][j]) > std::abs(M[p][j])) p = i;
        if (p != j)
            for (int k = j; k <= N; k++) {
                const double swap = M[j][k];
                M[j][k] = M[p][k];
                M[p][k] = swap;
            }
        const double inverse = 1.0 / M[j][j];
        for (int i = j + 1; i < N; i++) {
            const double f = M[i][j] * inverse;
            for (int k = j + 1; k <= N; k++) M[i][k] -= f * M[j][k];
        }
    }
    double y[N];
    for (int i = N - 1; i >= 0; i--) {
        double s = M[i][N];
        for (int k = i + 1; k < N; k++) s -= M[i][k] * y[k];
        y[i] = s / M[i][i];
    }
    for (int i = 0; i < N; i++) x[i] = static_cast<float>(y[i]);
    return true;
}

}  // namespace

void singularValuesFromRightVectors(int n, const float* a, const double* rightVectors, double* sigma, double* U,
                                    double* V) {
    // The column lengths of A V are the singular values (more accurate than
    // the square roots of G's eigenvalues); sort them, largest first,
    // carrying the columns of V along.
    double W[6][6], length[6];
    int order[6];
    for (int i = 0; i < n; i++) {
        double s = 0;
        for (int k = 0; k < n; k++) {
            double w = 0;
            for (int m = 0; m < n; m++) w += double(a[n * m + k]) * rightVectors[n * i + m];
            W[i][k] = w;
            s += w * w;
        }
        length[i] = std::sqrt(s);
        order[i] = i;
    }
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && length[order[j]] > length[order[j - 1]]; j--) {
            const int swap = order[j];
            order[j] = order[j - 1];
            order[j - 1] = swap;
        }
    for (int i = 0; i < n; i++) {
        const int from = order[i];
        sigma[i] = length[from];
        const double inverse = sigma[i] > 0 ? 1.0 / sigma[i] : 0.0;
        for (int k = 0; k < n; k++) {
            V[n * i + k] = rightVectors[n * from + k];
            U[n * i + k] = W[from][k] * inverse;
        }
    }
}

bool solveAboveThreshold(int n, const float* a, const float* b, float threshold, float* x) {
    return n == 3 ? solveAboveThreshold<3>(a, b, threshold, x) : solveAboveThreshold<6>(a, b, threshold, x);
}

int couplingSvd(int n, const float* a, double* sigma, double* U, double* V) {
    return n == 3 ? decompose<3>(a, nullptr, sigma, U, V) : decompose<6>(a, nullptr, sigma, U, V);
}

int couplingSvd(int n, const float* a, CouplingSvdStart& start, double* sigma, double* U, double* V) {
    const double* from = start.n == n ? start.V : nullptr;
    const int info = n == 3 ? decompose<3>(a, from, sigma, U, V) : decompose<6>(a, from, sigma, U, V);
    start.n = info == 0 ? n : 0;
    for (int k = 0; k < n * n && info == 0; k++) start.V[k] = V[k];
    return info;
}
