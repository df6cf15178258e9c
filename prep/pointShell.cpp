/*
 * Spreads sample points over a triangulated surface in proportion to area and carries the
 * deformation modes over to them. samplePointShell records the triangle and barycentric weights of
 * each point; pointShellModes uses both to interpolate displacements, and normalCorrection uses
 * the triangle to find how the normal turns. The latter two take the modes at surface vertices,
 * which surfaceModes picks out of the volume mesh's modes. Threads write to separate points, so
 * the results do not depend on their number.
 */
#include "prep/pointShell.h"

#include <algorithm>
#include <cmath>

#include "io/blockParallel.h"

namespace {
// Work per block for the threads: large enough to cost more than taking it.
constexpr int kTrianglesPerBlock = 1024, kPointsPerBlock = 1024;

// The plastic-number sequence: well-spread points in the unit square.
constexpr double kR2a = 0.7548776662466927, kR2b = 0.5698402909980532;

// Folds the half of the square beyond the diagonal back onto the other half, which keeps an even
// spread even: (0.8, 0.6) becomes (0.2, 0.4), with weights 0.4, 0.2, 0.4.
std::array<double, 3> squareToTriangle(double u, double v) {
    if (u + v > 1.0) {
        u = 1.0 - u;
        v = 1.0 - v;
    }
    return {1.0 - u - v, u, v};
}
}  // namespace

PointShell samplePointShell(const TetSurface& surface, int count, int threads) {
    // first[t]: the first point of triangle t. Error diffusion: the rounding
    // of one triangle's share moves to the next, so this pass is sequential;
    // the points themselves are independent of each other.
    const int numTriangles = surface.numTriangles();
    std::vector<int> first(numTriangles + 1, 0);
    const double perArea = count / surface.totalArea();
    double carry = 0.0;
    for (int t = 0; t < numTriangles; ++t) {
        // Shares of 1.4, 1.4 and 1.2 for a count of 4 give 1 point with 0.4 carried on, then 2
        // points with -0.2 carried on, then the 1 that is left.
        double wanted = surface.area(t) * perArea + carry;
        int k = static_cast<int>(std::floor(wanted + 0.5));
        // The last triangle takes what is missing from count, so rounding in the sums cannot lose
        // a point.
        if (t + 1 == numTriangles) k = std::max(0, count - first[t]);
        carry = wanted - k;
        first[t + 1] = first[t] + k;
    }
    PointShell shell;
    const int numPoints = first[numTriangles];
    // Sized before the threads start, so that they fill their own slots and nothing is reallocated
    // under them.
    shell.positions.resize(numPoints);
    shell.normals.resize(numPoints);
    shell.triangle.resize(numPoints);
    shell.barycentric.resize(numPoints);
    forEachRange(numTriangles, kTrianglesPerBlock, threads, [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            const auto& c = surface.triangles[t];
            const Vec3d normal = surface.normal(t);
            for (int p = first[t], i = 0; p < first[t + 1]; ++p, ++i) {
                // The shift by triangle keeps neighbours from repeating one pattern, and depends
                // on t alone, not on the thread. The first point of triangle 0 is at about (0.255,
                // 0.070) in the square, which gives weights of about 0.675, 0.255, 0.070.
                double phase = 0.5 + 0.137 * t;
                auto bary = squareToTriangle(std::fmod(phase + kR2a * (i + 1), 1.0),
                                             std::fmod(phase + kR2b * (i + 1), 1.0));
                shell.positions[p] = bary[0] * surface.positions[c[0]] + bary[1] * surface.positions[c[1]] +
                                     bary[2] * surface.positions[c[2]];
                shell.normals[p] = normal;
                shell.triangle[p] = t;
                shell.barycentric[p] = bary;
            }
        }
    });
    return shell;
}

Eigen::MatrixXd surfaceModes(const TetSurface& surface, const Eigen::MatrixXd& U) {
    Eigen::MatrixXd Us(3 * surface.numVertices(), U.cols());
    // volumeVertex maps a surface vertex to its vertex in the volume mesh; the three rows are its
    // x, y and z.
    for (int s = 0; s < surface.numVertices(); ++s) Us.middleRows<3>(3 * s) = U.middleRows<3>(3 * surface.volumeVertex[s]);
    return Us;
}

Eigen::MatrixXd pointShellModes(const PointShell& shell, const TetSurface& surface, const Eigen::MatrixXd& Us,
                                int threads) {
    // Starts at zero because the three corners are summed into it. Using the weights of the rest
    // position keeps a displaced point on its displaced triangle.
    Eigen::MatrixXd Up = Eigen::MatrixXd::Zero(3 * shell.size(), Us.cols());
    forEachRange(shell.size(), kPointsPerBlock, threads, [&](int begin, int end) {
        for (int p = begin; p < end; ++p) {
            const auto& c = surface.triangles[shell.triangle[p]];
            for (int a = 0; a < 3; ++a)
                Up.middleRows<3>(3 * p) += shell.barycentric[p][a] * Us.middleRows<3>(3 * c[a]);
        }
    });
    return Up;
}

// Column j holds the first-order change of the unit normals per unit of mode j, so it is accurate
// for small rotations. Points on one triangle get equal rows. Triangles must have a nonzero area,
// as the code divides by the length of m.
Eigen::MatrixXd normalCorrection(const PointShell& shell, const TetSurface& surface, const Eigen::MatrixXd& Us,
                                 int threads) {
    const int r = static_cast<int>(Us.cols());
    Eigen::MatrixXd C(3 * shell.size(), r);
    auto toEigen = [](const Vec3d& v) { return Eigen::Vector3d(v.x, v.y, v.z); };
    forEachRange(shell.size(), kPointsPerBlock, threads, [&](int begin, int end) {
        for (int p = begin; p < end; ++p) {
            const auto& c = surface.triangles[shell.triangle[p]];
            Eigen::Vector3d e1 = toEigen(surface.positions[c[1]] - surface.positions[c[0]]);
            Eigen::Vector3d e2 = toEigen(surface.positions[c[2]] - surface.positions[c[0]]);
            Eigen::Vector3d m = e1.cross(e2);
            double len = m.norm();
            Eigen::Vector3d n = m / len;
            // n = m / |m| with m = e1 x e2: dn = (I - n n^T) dm / |m|.
            Eigen::Matrix3d project = (Eigen::Matrix3d::Identity() - n * n.transpose()) / len;
            for (int j = 0; j < r; ++j) {
                Eigen::Vector3d d1 = Us.block<3, 1>(3 * c[1], j) - Us.block<3, 1>(3 * c[0], j);
                Eigen::Vector3d d2 = Us.block<3, 1>(3 * c[2], j) - Us.block<3, 1>(3 * c[0], j);
                // The product rule for e1 x e2; the projection then drops the part along n, which
                // would change the length and not the direction. With e1 = (1, 0, 0), e2 = (0, 1,
                // 0), d1 = 0 and d2 = (0, 0, 1), the normal (0, 0, 1) changes by (0, -1, 0): it
                // tips away from the raised corner.
                C.block<3, 1>(3 * p, j) = project * (d1.cross(e2) + e1.cross(d2));
            }
        }
    });
    return C;
}
