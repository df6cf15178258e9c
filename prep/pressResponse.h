#pragma once
// How far the linear reduced model gives way under a steady press of 1 N at
// one point of its surface: q = (U^T K U)^-1 U_p^T f, which holds for linear
// modes and modal derivatives alike (the reduced stiffness need not be
// diagonal). Forces scale it linearly.

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include "mesh/vec3d.h"

struct PressResponse {
    double largestSurfaceDisplacement = 0.0;  // m, over the surface vertices
    double pointDisplacement = 0.0;           // m, of the pressed point along the press
};

// K: the volume stiffness at rest (3n x 3n); U: the volume modes (3n x r);
// surfaceU: their rows at the surface vertices; pointRows: the pressed
// point's 3 x r rows; direction: the unit direction of the press.
PressResponse unitPressResponse(const Eigen::SparseMatrix<double>& K, const Eigen::MatrixXd& U,
                                const Eigen::MatrixXd& surfaceU, const Eigen::MatrixXd& pointRows,
                                const Vec3d& direction);
