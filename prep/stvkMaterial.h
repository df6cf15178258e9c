#pragma once
// St. Venant-Kirchhoff material on linear tetrahedra: Lame constants, the
// constant shape-function gradients of each element, and the elastic
// quantities the modal analysis and the reduced forces are built from.

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <vector>

#include "prep/tetMesh.h"

struct ElasticMaterial {
    double youngModulus = 1e6;  // Pa
    double poissonRatio = 0.4;
    double density = 1000.0;  // kg/m^3
    double lambda() const { return youngModulus * poissonRatio / ((1 + poissonRatio) * (1 - 2 * poissonRatio)); }
    double mu() const { return youngModulus / (2 * (1 + poissonRatio)); }
};

// Row a is the gradient of corner a's shape function (constant in the element).
using ShapeGradients = Eigen::Matrix<double, 4, 3>;

struct ElementGeometry {
    std::vector<ShapeGradients> gradients;
    std::vector<double> volumes;
};

ElementGeometry computeElementGeometry(const TetMesh& mesh);

// The stiffness at rest (3n x 3n, both triangles) and the lumped mass
// (3n diagonal entries: a quarter of each element's mass at each corner).
Eigen::SparseMatrix<double> assembleStiffness(const TetMesh& mesh, const ElementGeometry& geometry,
                                              const ElasticMaterial& material);
Eigen::VectorXd assembleLumpedMass(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material);

// The displacement gradient of element t under vertex displacements u (3n):
// G(i, j) = d u_i / d x_j.
Eigen::Matrix3d displacementGradient(const TetMesh& mesh, const ElementGeometry& geometry, int t,
                                     const double* u);

// The full nonlinear internal force of displacements u (3n): per element
// V P(F) grad N_a at each corner, P = F S(E), S = lambda tr(E) I + 2 mu E,
// E = (F^T F - I) / 2. The reference the reduced polynomial is checked against.
Eigen::VectorXd internalForce(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material,
                              const Eigen::VectorXd& u);
