#include "servo/jacobiReferenceSvd.h"

#include "servo/virtualCouplingSvd.h"

#include <cmath>

namespace {

// Converged quadratically long before this; a non-finite entry never is.
constexpr int kMaxSweeps = 30;
// Columns count as orthogonal when their cosine is below this.
constexpr double kOrthogonal = 1e-10;

// Every pair of columns once per sweep, in rounds of pairs that share no
// column: the rotations of a round do not wait on each other.
template <int N>
struct PairOrder;
template <>
struct PairOrder<3> {
    static constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
};
template <>
struct PairOrder<6> {
    static constexpr int pairs[15][2] = {{0, 5}, {1, 4}, {2, 3}, {0, 4}, {5, 3}, {1, 2}, {0, 3}, {4, 2},
                                         {5, 1}, {0, 2}, {3, 1}, {4, 5}, {0, 1}, {2, 5}, {3, 4}};
};
template <int N>
constexpr const auto& kPairs = PairOrder<N>::pairs;

template <int N>
int decompose(const float* a, double* sigma, double* U, double* V) {
    // Rotations would never settle on a value that is not finite.
    for (int k = 0; k < N * N; k++)
        if (!std::isfinite(a[k])) return N * (N - 1) / 2;
    // G = A^T A (products of float entries are exact in double). Rotating
    // two columns of A V rotates two rows and columns of G = (AV)^T (AV), so
    // the sweeps work on G alone; A V is formed once at the end.
    double G[N][N];
    for (int i = 0; i < N; i++)
        for (int j = i; j < N; j++) {
            double s = 0;
            for (int k = 0; k < N; k++) s += double(a[N * i + k]) * double(a[N * j + k]);
            G[i][j] = G[j][i] = s;
        }
    double Vc[N][N] = {};
    for (int i = 0; i < N; i++) Vc[i][i] = 1.0;
    int unsettled = 0;
    for (int sweep = 0; sweep < kMaxSweeps; sweep++) {
        unsettled = 0;
        for (const auto& [i, j] : kPairs<N>) {
            const double alpha = G[i][i], beta = G[j][j], gamma = G[i][j];
            if (gamma * gamma <= kOrthogonal * kOrthogonal * alpha * beta) continue;
            ++unsettled;
            // The rotation that makes the two columns orthogonal, the
            // smaller of the two angles that do: t = tan, the smaller root
            // of t^2 + 2 zeta t - 1 = 0 with zeta = (beta - alpha) / 2 gamma.
            const double d = beta - alpha;
            const double t = (d >= 0 ? 2 * gamma : -2 * gamma) / (std::abs(d) + std::sqrt(d * d + 4 * gamma * gamma));
            const double c = 1 / std::sqrt(1 + t * t), s = c * t;
            for (int k = 0; k < N; k++) {
                const double gi = G[i][k], gj = G[j][k];
                G[i][k] = G[k][i] = c * gi - s * gj;
                G[j][k] = G[k][j] = s * gi + c * gj;
                const double vi = Vc[i][k], vj = Vc[j][k];
                Vc[i][k] = c * vi - s * vj;
                Vc[j][k] = s * vi + c * vj;
            }
            G[i][i] = alpha - t * gamma;
            G[j][j] = beta + t * gamma;
            G[i][j] = G[j][i] = 0.0;
        }
        if (unsettled == 0) break;
    }
    singularValuesFromRightVectors(N, a, &Vc[0][0], sigma, U, V);
    return unsettled;
}

}  // namespace

int jacobiReferenceSvd(int n, const float* a, double* sigma, double* U, double* V) {
    return n == 3 ? decompose<3>(a, sigma, U, V) : decompose<6>(a, sigma, U, V);
}
