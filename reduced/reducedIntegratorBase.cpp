/*
 * Allocates the state and work arrays once, sized by r, and handles the state around the steps:
 * loading external forces and returning to rest. Stepping itself is left to subclasses.
 */
#include "reduced/reducedIntegratorBase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

ReducedIntegratorBase::ReducedIntegratorBase(int r, double timestep, const double* massMatrix,
                                             PolynomialForceModel* forceModel,
                                             double dampingMassCoef, double dampingStiffnessCoef)
    : r_(r), r2_(r * r), massMatrix_(massMatrix, massMatrix + r2_), dampingMatrix_(r2_),
      systemMatrix_(r2_), q_(r), qvel_(r), qaccel_(r), qPrev_(r), qvelPrev_(r), qaccelPrev_(r),
      internalForces_(r), externalForces_(r), residual_(r), solution_(r), pivots_(r),
      forceModel_(forceModel), dampingMassCoef_(dampingMassCoef),
      dampingStiffnessCoef_(dampingStiffnessCoef), timestep_(timestep) {
    // A model of other size would make every step read and write past the
    // integrator's r-sized arrays.
    if (forceModel != nullptr && forceModel->r() != r) {
        std::printf("Error: the reduced force model has %d modes, the integrator %d.\n", forceModel->r(), r);
        std::exit(1);
    }
    returnToRest();
}

// Only stores the value: a subclass that keeps constants derived from the timestep must override
// this and recompute them, as the Newmark solver does.
void ReducedIntegratorBase::changeTimestep(double timestep) { timestep_ = timestep; }

void ReducedIntegratorBase::applyExternalForces(const double* f) {
    std::copy_n(f, r_, externalForces_.begin());
}

// External forces are not cleared: they act on the next step too unless applyExternalForces
// replaces them.
void ReducedIntegratorBase::returnToRest() {
    for (auto* v : {&q_, &qvel_, &qaccel_, &qPrev_, &qvelPrev_, &qaccelPrev_})
        std::fill(v->begin(), v->end(), 0.0);
    if (forceModel_) forceModel_->reset();
}
