#pragma once
// A reduced model's force model and Newmark integrator, as both the
// deformable object and the deformable distance field build them: identity
// mass, the positive-definite solve, the servo time step and the Newmark
// settings of the tuning constants, the polynomial scaled back by the base
// frequency squared.

#include <memory>

#include "reduced/cubicPolynomialForces.h"
#include "reduced/polynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "reduced/stiffnessPolynomial.h"

struct ReducedModel {
    std::unique_ptr<CubicPolynomialForces> cubic;
    std::unique_ptr<StiffnessPolynomial> stiffness;
    std::unique_ptr<PolynomialForceModel> forceModel;
    std::unique_ptr<ReducedNewmarkSolver> integrator;
};

// polynomialPath null: a rigid model, without forces. A polynomial of
// other size than r (modesPath's columns) ends the process with status 1.
void buildReducedModel(int r, const char* polynomialPath, const char* modesPath, double dampingMassCoef,
                       double dampingStiffnessCoef, double baseFrequency, ReducedModel& model);
