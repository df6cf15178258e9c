#pragma once
// The six-degree-of-freedom virtual coupling: the quasi-static step of the
// simulated object that balances the contact wrench against the coupling
// spring, linearised with this tick's contact stiffness. Fixed-size arrays
// on the stack; one factorisation or decomposition per tick.

#include <atomic>

#include "servo/contactResult.h"
#include "servo/rotation.h"
#include "servo/virtualCouplingSvd.h"

struct CouplingConfig {
    float couplingStiffness;        // k_vc
    float couplingTorqueStiffness;  // k_rot
    bool saturation;                // saturating spring and the singular-value solve
    float maxCouplingForce;         // S
    float saturationDistance;       // d0
    float staticDamping;
    float maxStepDisplacement;
    float maxStepAngle;
    bool rotational;  // six degrees of freedom, else three
};

// delta = devicePosition - objectPosition; qErr = objectQuaternion ⊗
// conj(q_dev) with w >= 0; contact already scaled by the contact stiffness.
// couplingDOFs holds the previous rank and receives this one (singular-value
// solve only), svdStart the decomposition's start (servo only; see
// virtualCouplingSvd.h). Writes the step x (translation, then rotation; the rotation
// is zero with three degrees of freedom) after static damping and the
// velocity limits. A failed solve (LU on a singular system, or a
// decomposition that does not settle) prints its message and exits with
// status 1.
void couplingStep(const CouplingConfig& config, const ContactResult& contact, const float delta[3],
                  const Quaternion& qErr, std::atomic<int>& couplingDOFs, CouplingSvdStart& svdStart, float x[6]);

// The solve with the rank hysteresis: a is n x n column-major (copied), b
// the right-hand side, nullTarget the step in the unconstrained directions.
// start carries the decomposition's start from one call to the next.
// Returns the rank found; prints the rank messages.
int singularValueSolve(int n, const float* a, const float* b, const float* nullTarget, float tau, int previousRank,
                       CouplingSvdStart& start, float* x);

// Its two halves after the decomposition A = U diag(sigma) V^T (sigma
// decreasing; U, V n x n column-major, column i the i-th singular vector):
// the rank, where a direction that belonged to the previous rank stays until
// its singular value falls below a tenth of what a new one must reach; and
// the step, inverting A on the first rank directions and following
// nullTarget in the others.
int couplingRank(int n, const double* sigma, float tau, int previousRank);
void rankLimitedStep(int n, int rank, const double* sigma, const double* U, const double* V, const float* b,
                     const float* nullTarget, float* x);

// The saturating spring for stretch delta: the force and the change of the
// 3x3 row-major stiffness. Linear below d0 or without saturation.
void couplingSpring(const CouplingConfig& config, const float delta[3], float force[3], float stiffness[9]);
