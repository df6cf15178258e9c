#pragma once
// The point shell: points spread evenly over the object's boundary, each on
// one surface triangle, with the triangle's outward normal. Their modes, and
// the first-order change of their normals with the reduced coordinates, are
// interpolated from the surface vertices.

#include <Eigen/Dense>
#include <array>
#include <vector>

#include "prep/tetSurface.h"

struct PointShell {
    std::vector<Vec3d> positions;
    std::vector<Vec3d> normals;  // unit, outward
    std::vector<int> triangle;
    std::vector<std::array<double, 3>> barycentric;
    int size() const { return static_cast<int>(positions.size()); }
};

// About `count` points (at least one per triangle is not guaranteed; the
// count is matched exactly), deterministic for a given surface and count,
// whatever the number of threads (here and below: every point is computed
// on its own).
PointShell samplePointShell(const TetSurface& surface, int count, int threads = 1);

// Rows of the volume modal matrix U (3n x r) at the surface vertices (3s x r).
Eigen::MatrixXd surfaceModes(const TetSurface& surface, const Eigen::MatrixXd& U);

// 3N x r: each point's displacement per mode, interpolated in its triangle.
Eigen::MatrixXd pointShellModes(const PointShell& shell, const TetSurface& surface, const Eigen::MatrixXd& Usurface,
                                int threads = 1);

// 3N x r: d n / d q_j of each point's outward normal at rest, so that
// n(q) ~ n + C q follows the deformed surface.
Eigen::MatrixXd normalCorrection(const PointShell& shell, const TetSurface& surface, const Eigen::MatrixXd& Usurface,
                                 int threads = 1);
