#pragma once
// The implicit Newmark integrator of the reduced model: Newton iterations on
// the displacement, each solving a dense r x r system with LAPACK. Every
// array a step touches is allocated at construction.

#include "reduced/reducedIntegratorBase.h"

#include <array>

class ReducedNewmarkSolver : public ReducedIntegratorBase {
public:
    // Values of `solver`.
    static constexpr int kGaussianElimination = 0;
    static constexpr int kSymmetricIndefinite = 1;
    static constexpr int kPositiveDefinite = 2;

    ReducedNewmarkSolver(int r, double timestep, const double* massMatrix,
                         PolynomialForceModel* forceModel, int solver, double dampingMassCoef,
                         double dampingStiffnessCoef, int maxIterations, double epsilon,
                         double newmarkBeta, double newmarkGamma);

    // Stores h and recomputes the Newmark constants.
    void changeTimestep(double timestep) override;
    // 0 on success; 1 after printing the solver's message when it fails.
    int advanceTimestep() override;

    // alpha1 ... alpha6 at indices 0 ... 5.
    const std::array<double, 6>& newmarkConstants() const { return alpha_; }

private:
    void computeNewmarkConstants();
    void updateVelocityAndAcceleration();
    void assembleSystem();
    double computeResidual();
    int solve();
    void applyCorrection();

    double beta_;
    double gamma_;
    std::array<double, 6> alpha_;
    double epsilon_;
    int maxIterations_;
    int solver_;
    int lwork_;
    std::vector<double> work_;  // for the symmetric indefinite solver
};
