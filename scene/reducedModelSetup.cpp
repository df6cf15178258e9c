#include "scene/reducedModelSetup.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/tuningConstants.h"
#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/gradientPolynomialForceModel.h"

void buildReducedModel(int r, const char* polynomialPath, const char* modesPath, double dampingMassCoef,
                       double dampingStiffnessCoef, double baseFrequency, ReducedModel& m) {
    std::vector<double> mass(static_cast<std::size_t>(r) * r, 0.0);
    for (int i = 0; i < r; ++i) mass[static_cast<std::size_t>(i) * r + i] = 1.0;
    if (polynomialPath != nullptr) {
        m.cubic = std::make_unique<CubicPolynomialForces>(CubicPolynomialForces::load(polynomialPath));
        // A polynomial of other size than the modes would make the Newmark
        // step read and write past its arrays.
        if (m.cubic->r() != r) {
            std::printf("Error: the cubic polynomial %s has %d modes, but the modes file %s has %d.\n",
                        polynomialPath, m.cubic->r(), modesPath, r);
            std::exit(1);
        }
        m.stiffness = std::make_unique<StiffnessPolynomial>(*m.cubic);
        // An elastic material's polynomial is a gradient, which the smaller
        // tables of the gradient model need; the fused model takes any.
        if (r >= tuning::kGradientForceModelFromModes && GradientPolynomialForceModel::canModel(*m.cubic))
            m.forceModel = std::make_unique<GradientPolynomialForceModel>(*m.cubic, *m.stiffness);
        else if (r >= tuning::kFusedForceModelFromModes)
            m.forceModel = std::make_unique<FusedPolynomialForceModel>(*m.cubic, *m.stiffness);
        else
            m.forceModel = std::make_unique<PolynomialForceModel>(*m.cubic, *m.stiffness);
    }
    m.integrator = std::make_unique<ReducedNewmarkSolver>(
        r, tuning::kServoTimestepS, mass.data(), m.forceModel.get(), ReducedNewmarkSolver::kPositiveDefinite,
        dampingMassCoef, dampingStiffnessCoef, tuning::kNewmarkIterations, tuning::kNewmarkEpsilon,
        tuning::kNewmarkBeta, tuning::kNewmarkGamma);
    m.integrator->changeTimestep(tuning::kServoTimestepS);
    // The polynomial is stored divided by the lowest frequency squared; every
    // program that steps the model needs the same scaling back.
    m.integrator->setInternalForceScaling(baseFrequency * baseFrequency);
}
