#pragma once
// Linear modes of the anchored object: K u = lambda M u over the free
// degrees of freedom, the r smallest eigenvalues by shift-invert Lanczos
// around zero, each mode mass-normalised (u^T M u = 1).

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <memory>
#include <string>
#include <vector>

#include "prep/sparseCholesky.h"

class ProgressBar;

struct Modes {
    Eigen::MatrixXd U;            // 3n x r, zero rows at fixed vertices
    Eigen::VectorXd eigenvalues;  // omega^2, ascending
    // The stiffness at the free degrees of freedom, factorised: the modal
    // derivatives solve with it too. Release it when they are done (it is
    // the largest thing the modes hold).
    std::shared_ptr<const SparseCholesky> stiffnessFactor;
    long long solves = 0;  // the eigen-solve's cost: one solve with the factor each
    Eigen::VectorXd frequencies() const;  // Hz
};

// Index of each degree of freedom among the free ones, -1 at fixed vertices
// (fixed: one flag per vertex); numFree receives their count.
std::vector<int> freeDofIndex(const std::vector<bool>& fixed, int numDofs, int& numFree);
// The rows and columns of A at the free degrees of freedom.
Eigen::SparseMatrix<double> restrictToFree(const Eigen::SparseMatrix<double>& A, const std::vector<int>& freeIndex,
                                           int numFree);

// fixed: one flag per vertex. Returns an empty string or the reason of a
// failure (no free vertex, too few degrees of freedom, no convergence).
// bar, when given, shows the factorisation and the eigen-solve (counted in
// solves) as phases.
std::string computeModes(const Eigen::SparseMatrix<double>& K, const Eigen::VectorXd& lumpedMass,
                         const std::vector<bool>& fixed, int r, Modes& modes, ProgressBar* bar = nullptr);
