#include "reduced/reducedNewmarkSolver.h"

#include "reduced/lapack.h"

#include <cblas.h>

#include <algorithm>
#include <cstdio>


ReducedNewmarkSolver::ReducedNewmarkSolver(int r, double timestep, const double* massMatrix,
                                           PolynomialForceModel* forceModel, int solver,
                                           double dampingMassCoef, double dampingStiffnessCoef,
                                           int maxIterations, double epsilon, double newmarkBeta,
                                           double newmarkGamma)
    : ReducedIntegratorBase(r, timestep, massMatrix, forceModel, dampingMassCoef,
                            dampingStiffnessCoef),
      beta_(newmarkBeta), gamma_(newmarkGamma), epsilon_(epsilon), maxIterations_(maxIterations),
      solver_(solver), lwork_(64 * r) {
    // Take the larger of the customary 64 r and what this LAPACK asks for.
    if (r > 0) {
        double optimal = 0;
        int query = -1, one = 1, info = 0;
        dsysv_("U", &r, &one, systemMatrix_.data(), &r, pivots_.data(), solution_.data(), &r,
               &optimal, &query, &info, 1);
        if (info == 0) lwork_ = std::max(lwork_, static_cast<int>(optimal));
    }
    work_.resize(std::max(lwork_, 1));
    computeNewmarkConstants();
}

void ReducedNewmarkSolver::changeTimestep(double timestep) {
    timestep_ = timestep;
    computeNewmarkConstants();
}

void ReducedNewmarkSolver::computeNewmarkConstants() {
    const double h = timestep_, b = beta_, g = gamma_;
    alpha_ = {1.0 / (b * h * h),   1.0 / (b * h), (1.0 - 2.0 * b) / (2.0 * b),
              g / (b * h),         1.0 - g / b,   (1.0 - g / (2.0 * b)) * h};
}

int ReducedNewmarkSolver::advanceTimestep() {
    std::copy(q_.begin(), q_.end(), qPrev_.begin());
    std::copy(qvel_.begin(), qvel_.end(), qvelPrev_.begin());
    std::copy(qaccel_.begin(), qaccel_.end(), qaccelPrev_.begin());
    updateVelocityAndAcceleration();

    // At least one iteration, whatever maxIterations says.
    double firstError = 0;
    int k = 0;
    do {
        assembleSystem();
        double error = computeResidual();
        // Relative to the first residual of the step, so iteration 0 reads 1.
        if (k == 0) {
            firstError = error;
            error = 1.0;
        } else {
            error /= firstError;
        }
        if (error < epsilon_ * epsilon_) return 0;
        if (solve() != 0) return 1;
        applyCorrection();
    } while (++k < maxIterations_);
    return 0;
}

// The Newmark relations for qaccel and qvel at the current q.
void ReducedNewmarkSolver::updateVelocityAndAcceleration() {
    const auto& a = alpha_;
    for (int i = 0; i < r_; i++) {
        const double dq = q_[i] - qPrev_[i];
        qaccel_[i] = a[0] * dq - a[1] * qvelPrev_[i] - a[2] * qaccelPrev_[i];
        qvel_[i] = a[3] * dq + a[4] * qvelPrev_[i] + a[5] * qaccelPrev_[i];
    }
}

// Internal forces, the damping matrix (rebuilt from the current tangent
// stiffness) and the system matrix K + alpha4 C + alpha1 M.
void ReducedNewmarkSolver::assembleSystem() {
    double* A = systemMatrix_.data();
    forceModel_->computeForcesAndStiffness(q_.data(), internalForces_.data(), A);
    const double scaling = internalForceScaling();
    const double massCoef = dampingMassCoef();
    const double stiffnessCoef = dampingStiffnessCoef();
    for (double& f : internalForces_) f *= scaling;
    for (int e = 0; e < r2_; e++) {
        A[e] *= scaling;
        dampingMatrix_[e] = massCoef * massMatrix_[e] + stiffnessCoef * A[e];
        // (K + alpha4 C) + alpha1 M, in that order: K and alpha4 C may cancel.
        A[e] = A[e] + alpha_[3] * dampingMatrix_[e] + alpha_[0] * massMatrix_[e];
    }
}

// residual = -(M qaccel + C qvel + f_int - f_ext), copied into solution;
// returns its squared norm.
double ReducedNewmarkSolver::computeResidual() {
    double* res = residual_.data();
    cblas_dgemv(CblasColMajor, CblasNoTrans, r_, r_, 1.0, massMatrix_.data(), r_, qaccel_.data(), 1,
                0.0, res, 1);
    cblas_dgemv(CblasColMajor, CblasNoTrans, r_, r_, 1.0, dampingMatrix_.data(), r_, qvel_.data(),
                1, 1.0, res, 1);
    double error = 0;
    for (int i = 0; i < r_; i++) {
        res[i] = -(res[i] + internalForces_[i] - externalForces_[i]);
        solution_[i] = res[i];
        error += res[i] * res[i];
    }
    return error;
}

// Solves systemMatrix x = solution in place; the symmetric solvers use the
// upper triangle.
int ReducedNewmarkSolver::solve() {
    double* A = systemMatrix_.data();
    double* x = solution_.data();
    const int one = 1;
    int info = 0;
    switch (solver_) {
    case kGaussianElimination:
        dgesv_(&r_, &one, A, &r_, pivots_.data(), x, &r_, &info);
        if (info != 0)
            std::printf("Error: Gaussian elimination solver returned non-zero exit status %d.\n", info);
        break;
    case kSymmetricIndefinite:
        dsysv_("U", &r_, &one, A, &r_, pivots_.data(), x, &r_, work_.data(), &lwork_, &info, 1);
        if (info != 0)
            std::printf("Error: Symmetric indefinite solver returned non-zero exit status %d.\n", info);
        break;
    case kPositiveDefinite:
        dposv_("U", &r_, &one, A, &r_, x, &r_, &info, 1);
        if (info != 0)
            std::printf("Error: Positive-definite Cholesky solver returned non-zero exit status %d.\n",
                        info);
        break;
    default:
        std::printf("Error: reduced integration solver not specified.\n");
        return 1;
    }
    return info != 0 ? 1 : 0;
}

void ReducedNewmarkSolver::applyCorrection() {
    for (int i = 0; i < r_; i++) q_[i] += solution_[i];
    updateVelocityAndAcceleration();
}
