#pragma once
// State and work storage shared by the reduced integrators: the reduced
// coordinates q with their velocity and acceleration, the mass matrix, and
// the dense r x r matrices and vectors one step needs, all allocated once.

#include "reduced/polynomialForceModel.h"

#include <atomic>
#include <vector>

class ReducedIntegratorBase {
public:
    // M: r x r column-major, copied. forceModel is not owned and may be null
    // for an integrator that is never stepped (r = 0). A model of another r
    // is refused: message and exit status 1. Starts at rest.
    ReducedIntegratorBase(int r, double timestep, const double* massMatrix,
                          PolynomialForceModel* forceModel, double dampingMassCoef,
                          double dampingStiffnessCoef);
    virtual ~ReducedIntegratorBase() = default;
    ReducedIntegratorBase(const ReducedIntegratorBase&) = delete;
    ReducedIntegratorBase& operator=(const ReducedIntegratorBase&) = delete;

    virtual void changeTimestep(double timestep);
    // One time step; 0 on success, 1 when the linear solver fails.
    virtual int advanceTimestep() = 0;

    // Copies r doubles; used by the next step.
    void applyExternalForces(const double* f);
    // Zeroes the state and resets the force model.
    void returnToRest();

    // The control panel writes these from the main thread while the servo
    // thread steps; the step reads each once per iteration.
    void setInternalForceScaling(double s) { internalForceScaling_.store(s, std::memory_order_relaxed); }
    void setDampingMassCoef(double c) { dampingMassCoef_.store(c, std::memory_order_relaxed); }
    void setDampingStiffnessCoef(double c) { dampingStiffnessCoef_.store(c, std::memory_order_relaxed); }
    double internalForceScaling() const { return internalForceScaling_.load(std::memory_order_relaxed); }
    double dampingMassCoef() const { return dampingMassCoef_.load(std::memory_order_relaxed); }
    double dampingStiffnessCoef() const { return dampingStiffnessCoef_.load(std::memory_order_relaxed); }

    int r() const { return r_; }
    double timestep() const { return timestep_; }
    const double* q() const { return q_.data(); }
    const double* qvel() const { return qvel_.data(); }
    const double* qaccel() const { return qaccel_.data(); }

protected:
    int r_;
    int r2_;
    std::vector<double> massMatrix_;
    std::vector<double> dampingMatrix_;
    std::vector<double> systemMatrix_;  // receives the tangent stiffness first
    std::vector<double> q_, qvel_, qaccel_;
    std::vector<double> qPrev_, qvelPrev_, qaccelPrev_;
    std::vector<double> internalForces_, externalForces_, residual_, solution_;
    std::vector<int> pivots_;
    PolynomialForceModel* forceModel_;
    std::atomic<double> internalForceScaling_{1.0};
    std::atomic<double> dampingMassCoef_;
    std::atomic<double> dampingStiffnessCoef_;
    double timestep_;
};
