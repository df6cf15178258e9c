#include "prep/modalDerivatives.h"

#include <cmath>

#include "io/progressBar.h"

namespace {
// The quadratic part of the internal force, exactly: the odd (linear and
// cubic) terms cancel in f(w) + f(-w).
Eigen::VectorXd quadraticForce(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material,
                               const Eigen::VectorXd& w) {
    return 0.5 * (internalForce(mesh, geometry, material, w) + internalForce(mesh, geometry, material, -w));
}

// Removes from v its mass-weighted components along the columns of U;
// twice, so rounding leaves no trace of them.
void orthogonalise(Eigen::VectorXd& v, const Eigen::MatrixXd& U, const Eigen::VectorXd& mass) {
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 0; c < U.cols(); ++c) v -= U.col(c).dot(mass.cwiseProduct(v)) * U.col(c);
}
}  // namespace

std::string appendModalDerivatives(const TetMesh& mesh, const ElementGeometry& geometry,
                                   const ElasticMaterial& material, const Eigen::VectorXd& lumpedMass,
                                   const std::vector<bool>& fixed, int count, Modes& modes, ProgressBar* bar) {
    const int numDofs = 3 * mesh.numVertices();
    int numFree = 0;
    const std::vector<int> freeIndex = freeDofIndex(fixed, numDofs, numFree);
    if (!modes.stiffnessFactor || modes.stiffnessFactor->size() != numFree)
        return "the modes carry no factorised stiffness of this object";
    const SparseCholesky& factor = *modes.stiffnessFactor;
    if (bar) bar->phase("derivatives"), bar->update(0, count);

    const int numLinear = static_cast<int>(modes.U.cols());
    Eigen::MatrixXd U = modes.U;
    // Directions that keep less than this fraction of their mass norm after
    // orthogonalisation are already in the basis.
    const double dependent = 1e-8;
    for (int j = 0; j < numLinear && U.cols() < numLinear + count; ++j)
        for (int i = 0; i <= j && U.cols() < numLinear + count; ++i) {
            const Eigen::VectorXd &a = modes.U.col(i), &b = modes.U.col(j);
            // Q(a + b) - Q(a - b) = 2 H(a, b), Q the quadratic force part; the
            // factor, and the small scale that keeps the cancelled cubic terms
            // from costing digits, fall out in the normalisation.
            const double scale = 1e-3;
            Eigen::VectorXd rhs = quadraticForce(mesh, geometry, material, scale * (a + b)) -
                                  quadraticForce(mesh, geometry, material, scale * (a - b));
            Eigen::VectorXd rhsFree(numFree);
            for (int d = 0; d < numDofs; ++d)
                if (freeIndex[d] >= 0) rhsFree(freeIndex[d]) = -rhs(d);
            Eigen::VectorXd solution = factor.solve(rhsFree);
            Eigen::VectorXd psi = Eigen::VectorXd::Zero(numDofs);
            for (int d = 0; d < numDofs; ++d)
                if (freeIndex[d] >= 0) psi(d) = solution(freeIndex[d]);
            const double before = std::sqrt(psi.dot(lumpedMass.cwiseProduct(psi)));
            orthogonalise(psi, U, lumpedMass);
            const double after = std::sqrt(psi.dot(lumpedMass.cwiseProduct(psi)));
            if (!(after > dependent * before)) continue;
            U.conservativeResize(Eigen::NoChange, U.cols() + 1);
            U.col(U.cols() - 1) = psi / after;
            if (bar) bar->update(U.cols() - numLinear, count);
        }
    if (U.cols() < numLinear + count) return "the modes have fewer independent derivatives than asked for";
    modes.U = std::move(U);
    return {};
}
