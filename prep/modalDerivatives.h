#pragma once
// Modal derivatives: how the linear modes change as the object deforms in
// them, the directions a nonlinear (large) deformation needs beyond the
// linear modes. For modes i <= j, K psi_ij = -H(phi_i, phi_j), with H the
// second derivative of the internal force at rest; the new columns are
// mass-orthonormalised against the basis and each other.

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <string>
#include <vector>

#include "prep/modalAnalysis.h"
#include "prep/stvkMaterial.h"

// Appends `count` derivative columns to modes.U (pairs (0,0), (0,1), (1,1),
// (0,2), ... of the lowest modes; a pair whose derivative lies in the basis
// already is skipped). modes.eigenvalues keeps the linear modes only. An
// empty string or the reason of a failure. modes are as computeModes left
// them, with the factorised stiffness the derivatives solve with. bar, when
// given, shows the derivatives as a phase.
std::string appendModalDerivatives(const TetMesh& mesh, const ElementGeometry& geometry,
                                   const ElasticMaterial& material, const Eigen::VectorXd& lumpedMass,
                                   const std::vector<bool>& fixed, int count, Modes& modes,
                                   ProgressBar* bar = nullptr);
