/*
 * Projects the volume stiffness onto the modes, solves the small dense system for a unit press and
 * maps the solution back to displacements.
 */
#include "prep/pressResponse.h"

#include <Eigen/Cholesky>

PressResponse unitPressResponse(const Eigen::SparseMatrix<double>& K, const Eigen::MatrixXd& U,
                                const Eigen::MatrixXd& surfaceU, const Eigen::MatrixXd& pointRows,
                                const Vec3d& direction) {
    // K * U comes first, so the sparse matrix meets only r columns.
    const Eigen::MatrixXd reducedStiffness = U.transpose() * (K * U);
    const Eigen::Vector3d f(direction.x, direction.y, direction.z);
    const Eigen::VectorXd q = reducedStiffness.ldlt().solve(pointRows.transpose() * f);
    PressResponse r;
    const Eigen::VectorXd u = surfaceU * q;
    for (Eigen::Index v = 0; v + 2 < u.size(); v += 3)
        r.largestSurfaceDisplacement = std::max(r.largestSurfaceDisplacement, u.segment<3>(v).norm());
    // With f of unit length, the dot product is the displacement along the press.
    r.pointDisplacement = (pointRows * q).dot(f);
    return r;
}
