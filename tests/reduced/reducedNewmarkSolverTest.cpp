/*
 * Checks a reduced implicit Newmark integrator against results that can be worked out without it:
 * closed forms, conserved energy, the residual of the implicit equation, and agreement between its
 * linear solvers. A test builds a force model, either linear and diagonal or a random cubic
 * polynomial, and hands its address with a unit mass matrix to the solver, so the model must
 * outlive the solver. A load is set once with applyExternalForces and stays in force over later
 * advanceTimestep calls until it is replaced. A failed solve is reported by status 1 and a printed
 * line, whereas a model of the wrong size ends the process.
 */
#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/gradientPolynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "polynomialFixture.h"
#include "support/allocationCounter.h"
#include "support/captureStdout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>


namespace {

using ForceModel = PolynomialModel;

// f = diag(k) q.
ForceModel linearModel(const std::vector<double>& k) {
    const int r = static_cast<int>(k.size());
    // Value-initialised to zero, so only the diagonal has to be filled in.
    std::vector<double> A(r * r);
    for (int i = 0; i < r; i++) A[i * r + i] = k[i];
    // The quadratic and cubic blocks are zero but must still have full size. The model can be
    // neither copied nor moved, so it has to be returned as a temporary built in the caller's
    // storage; returning a named local would not compile.
    return ForceModel(CubicPolynomialForces(r, std::move(A), std::vector<double>(r * numPairs(r)),
                                            std::vector<double>(r * numTriples(r))));
}

std::vector<double> identity(int r) {
    std::vector<double> M(r * r);
    for (int i = 0; i < r; i++) M[i * r + i] = 1;
    return M;
}

// The defaults give an undamped step of a millisecond with a single Newton iteration, which is
// already exact for a linear model. At this h, alpha1 is 4 / h^2 = 4e6, the figure several tests
// below build their stiffnesses around.
struct Settings {
    int solver = ReducedNewmarkSolver::kPositiveDefinite;
    double h = 0.001;
    double dampingMass = 0;
    double dampingStiffness = 0;
    int maxIterations = 1;
    double epsilon = 1e-6;
};

// The last two arguments, 0.25 and 0.5, are Newmark's beta and gamma for average acceleration. The
// expected constants 4 / h^2 and 2 / h in the tests hold only for this pair.
std::unique_ptr<ReducedNewmarkSolver> makeSolver(ForceModel& f, const Settings& s = {}) {
    const int r = f.forces.r();
    std::vector<double> M = identity(r);
    return std::make_unique<ReducedNewmarkSolver>(r, s.h, M.data(), &f.forces, s.solver, s.dampingMass,
                                                  s.dampingStiffness, s.maxIterations, s.epsilon,
                                                  0.25, 0.5);
}

}  // namespace

// From rest the first step solves (s k + alpha4 c + alpha1) q = F once, with
// c = dampingMass + dampingStiffness s k.
TEST(ReducedNewmarkSolver, OneStepOfALinearModeHasTheClosedForm) {
    struct Case {
        int solver;
        double h, k, F, scaling;
        double dampingMass = 0, dampingStiffness = 0;
        int maxIterations = 1;
    };
    // Fifth case, for example: the scaled stiffness is 400 * 300 = 120000 and alpha1 is 40000, so
    // q = -1.5 / 160000. In the sixth the stiffness is 600 and the damping 3 + 0.02 * 600 = 15,
    // which alpha4 = 200 turns into 3000, for a sum of 43600.
    const Case cases[] = {{2, 0.001, 5.0, 2.0, 1.0},
                          {0, 0.001, 5.0, 2.0, 1.0},
                          {1, 0.001, 5.0, 2.0, 1.0},
                          {2, 0.01, 300.0, -1.5, 1.0},
                          {2, 0.01, 300.0, -1.5, 400.0},
                          {2, 0.01, 300.0, -1.5, 2.0, 3.0, 0.02},
                          // No iterations asked for: one is made all the same.
                          {2, 0.001, 5.0, 2.0, 1.0, 0, 0, 0},
                          // alpha4 = 2, so the damping cancels the stiffness
                          // exactly and only alpha1 = 4 is left; adding alpha1
                          // to alpha4 c first would lose it.
                          {0, 1.0, 1e17, 2.0, 1.0, 0, -0.5}};
    for (const Case& c : cases) {
        ForceModel f = linearModel({c.k});
        Settings s;
        s.solver = c.solver;
        s.h = c.h;
        s.dampingMass = c.dampingMass;
        s.dampingStiffness = c.dampingStiffness;
        s.maxIterations = c.maxIterations;
        auto solver = makeSolver(f, s);
        solver->setInternalForceScaling(c.scaling);
        solver->applyExternalForces(&c.F);
        ASSERT_EQ(solver->advanceTimestep(), 0) << "k " << c.k;
        const double alpha1 = 4 / (c.h * c.h), alpha4 = 2 / c.h;
        const double stiffness = c.scaling * c.k;
        const double damping = c.dampingMass + c.dampingStiffness * stiffness;
        // The order of this sum matters for the last case: 1e17 - 1e17 cancels first and leaves 4,
        // giving q = 0.5. Doubles near 1e17 are 16 apart, so a 4 added to either large term would
        // vanish.
        const double expected = c.F / (stiffness + alpha4 * damping + alpha1);
        EXPECT_NEAR(solver->q()[0], expected, 1e-14 * std::abs(expected))
            << "solver " << c.solver << " h " << c.h << " k " << c.k << " scaling " << c.scaling
            << " iterations " << c.maxIterations;
    }
}

TEST(ReducedNewmarkSolver, ChangeTimestepRecomputesTheConstants) {
    ForceModel f = linearModel({5.0});
    auto solver = makeSolver(f);
    // The first value repeats the step the solver was built with; the second must replace all the
    // constants that depend on h, for instance alpha1 from 4e6 to 1.6e7.
    for (double h : {0.001, 0.0005}) {
        solver->changeTimestep(h);
        const std::array<double, 6> expected = {4 / (h * h), 4 / h, 1, 2 / h, -1, 0};
        for (int i = 0; i < 6; i++) EXPECT_DOUBLE_EQ(solver->newmarkConstants()[i], expected[i]) << i;
    }
    // A step taken after the change shows that the system matrix uses the new constants too: q is
    // about 6.25e-8, where the old h would give 2.5e-7. The stiffness of 5 shifts q by about
    // 2e-14, still far above the tolerance.
    const double F = 1.0;
    solver->applyExternalForces(&F);
    ASSERT_EQ(solver->advanceTimestep(), 0);
    EXPECT_NEAR(solver->q()[0], F / (5.0 + 4 / (0.0005 * 0.0005)), 1e-16);
}

// The average-acceleration scheme conserves the energy of an undamped
// linear oscillator exactly once the force is gone.
TEST(ReducedNewmarkSolver, FreeLinearVibrationKeepsItsEnergy) {
    // A 20 Hz mode of unit mass, so one period is 50 steps of the default h.
    const double k = std::pow(2 * M_PI * 20, 2);
    ForceModel f = linearModel({k});
    auto solver = makeSolver(f);
    double F = 1000;
    solver->applyExternalForces(&F);
    ASSERT_EQ(solver->advanceTimestep(), 0);
    F = 0;
    solver->applyExternalForces(&F);
    // The step after the force is removed still feels half of it.
    ASSERT_EQ(solver->advanceTimestep(), 0);
    auto energy = [&] { return 0.5 * k * std::pow(solver->q()[0], 2) + 0.5 * std::pow(solver->qvel()[0], 2); };
    const double initial = energy();
    ASSERT_GT(initial, 0);
    // The peak can fall between two steps, at most half a step or 0.063 rad away. The largest
    // sample then misses the amplitude sqrt(2 E / k) by about 0.2 percent, which the one percent
    // tolerance below allows for.
    double largest = 0;
    for (int step = 0; step < 200; step++) {
        ASSERT_EQ(solver->advanceTimestep(), 0);
        EXPECT_NEAR(energy(), initial, 1e-9 * initial) << step;
        largest = std::max(largest, std::abs(solver->q()[0]));
    }
    // 200 steps are four periods: the mode really swung.
    EXPECT_NEAR(largest, std::sqrt(2 * initial / k), 0.01 * largest);
}

// With enough Newton iterations the step solves the implicit equation
// M qaccel + C(q) qvel + f(q) = F at the new state.
TEST(ReducedNewmarkSolver, IterationsConvergeToTheImplicitStep) {
    const int r = 5;
    ForceModel f(randomConservativePolynomial(r, 21, 0.3));
    Settings s;
    s.solver = ReducedNewmarkSolver::kGaussianElimination;
    s.h = 0.05;
    s.dampingMass = 0.4;
    s.dampingStiffness = 0.02;
    // Thirty iterations and a tiny epsilon let Newton converge; the single default iteration would
    // leave a residual from the nonlinear terms.
    s.maxIterations = 30;
    s.epsilon = 1e-12;
    auto solver = makeSolver(f, s);
    const std::vector<double> F = {120, -75, 30, 90, -135};
    solver->applyExternalForces(F.data());
    for (int step = 0; step < 3; step++) ASSERT_EQ(solver->advanceTimestep(), 0);

    // Forces and stiffness are evaluated afresh at the final q, so the check does not lean on
    // values the solver computed along the way.
    std::vector<double> fint(r), K(r * r);
    f.forces.computeForcesAndStiffness(solver->q(), fint.data(), K.data());
    double largestDisplacement = 0;
    for (int i = 0; i < r; i++) {
        // The mass is the identity, so M qaccel is just qaccel. Damping is 0.4 I + 0.02 K with K
        // taken at the new q, and F has been constant over the three steps.
        double residual = solver->qaccel()[i] + fint[i] - F[i];
        for (int j = 0; j < r; j++)
            residual += ((i == j ? s.dampingMass : 0) + s.dampingStiffness * K[j * r + i]) * solver->qvel()[j];
        EXPECT_NEAR(residual, 0, 1e-8) << i;
        largestDisplacement = std::max(largestDisplacement, std::abs(solver->q()[i]));
    }
    EXPECT_GT(largestDisplacement, 0.5);  // far enough to make the cubic terms count
}

TEST(ReducedNewmarkSolver, TheThreeSolversAgreeOnAPositiveDefiniteSystem) {
    const int r = 6;
    ForceModel f(randomConservativePolynomial(r, 4));
    std::vector<std::vector<double>> results;
    // The solvers share one force model, but each starts from rest and sees the same load, so only
    // the linear solve differs between runs.
    for (int which : {0, 1, 2}) {
        Settings s;
        s.solver = which;
        s.dampingMass = 1.0;
        s.dampingStiffness = 0.01;
        auto solver = makeSolver(f, s);
        const std::vector<double> F = {3e5, -1e5, 2e5, 0, 5e4, -4e5};
        solver->applyExternalForces(F.data());
        for (int step = 0; step < 20; step++) ASSERT_EQ(solver->advanceTimestep(), 0);
        results.emplace_back(solver->q(), solver->q() + r);
    }
    // Mode 3 gets no external force, so it can pass the lower bound only through its coupling to
    // the other modes. Without that bound, results that all stayed at zero would agree as well.
    for (int i = 0; i < r; i++) {
        EXPECT_GT(std::abs(results[0][i]), 1e-3) << i;
        EXPECT_NEAR(results[1][i], results[0][i], 1e-12) << i;
        EXPECT_NEAR(results[2][i], results[0][i], 1e-12) << i;
    }
}

TEST(ReducedNewmarkSolver, CholeskyRejectsAnIndefiniteSystemThatEliminationSolves) {
    // alpha1 = 4e6, so a stiffness of -1e7 makes the system matrix negative.
    ForceModel f = linearModel({2.0, -1e7});
    const std::vector<double> F = {1.0, 1.0};
    struct Case {
        int solver;
        int status;
        const char* printed;
    };
    // The system matrix is diag(4e6 + 2, 4e6 - 1e7), whose second entry is -6e6. Choice 7 names no
    // solver and must fail with its own message instead of falling back to one.
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, ""},
        {2, 1, "Error: Positive-definite Cholesky solver returned non-zero exit status 2.\n"},
        {7, 1, "Error: reduced integration solver not specified.\n"}};
    for (const Case& c : cases) {
        Settings s;
        s.solver = c.solver;
        auto solver = makeSolver(f, s);
        solver->applyExternalForces(F.data());
        int status = -1;
        EXPECT_EQ(captureStdout([&] { status = solver->advanceTimestep(); }), c.printed);
        EXPECT_EQ(status, c.status) << c.solver;
        if (c.status == 0) {
            // The second mode moves against its force, to about -1.67e-7, because its effective
            // stiffness is negative.
            EXPECT_NEAR(solver->q()[1], 1.0 / (4e6 - 1e7), 1e-20);
        }
    }
}

TEST(ReducedNewmarkSolver, ASingularSystemMakesEliminationFail) {
    // alpha1 = 4e6 cancels the stiffness exactly.
    ForceModel f = linearModel({-4e6});
    Settings s;
    s.solver = ReducedNewmarkSolver::kGaussianElimination;
    auto solver = makeSolver(f, s);
    const double F = 1.0;
    solver->applyExternalForces(&F);
    int status = -1;
    EXPECT_EQ(captureStdout([&] { status = solver->advanceTimestep(); }),
              "Error: Gaussian elimination solver returned non-zero exit status 1.\n");
    EXPECT_EQ(status, 1);
}

TEST(ReducedNewmarkSolver, EpsilonAboveOneEndsTheStepBeforeSolving) {
    ForceModel f = linearModel({5.0});
    const double F = 2.0;
    // The two values bracket the stopping test: 1.5 ends the step with q untouched, while exactly
    // 1.0 still lets the solve happen. Both count as success, so the status alone would not tell
    // them apart.
    for (double epsilon : {1.5, 1.0}) {
        Settings s;
        s.epsilon = epsilon;
        auto solver = makeSolver(f, s);
        solver->applyExternalForces(&F);
        ASSERT_EQ(solver->advanceTimestep(), 0);
        if (epsilon > 1) {
            EXPECT_EQ(solver->q()[0], 0.0);
        } else {
            EXPECT_GT(solver->q()[0], 0.0);
        }
    }
}

TEST(ReducedNewmarkSolver, ReturnToRestStopsTheMotion) {
    ForceModel f(randomConservativePolynomial(3, 8));
    auto solver = makeSolver(f);
    const std::vector<double> F = {1e5, 2e5, -1e5}, zero(3, 0.0);
    solver->applyExternalForces(F.data());
    for (int step = 0; step < 5; step++) ASSERT_EQ(solver->advanceTimestep(), 0);
    solver->returnToRest();
    // The old load is replaced by zero, so motion in the next step could come only from leftover
    // state. The polynomial has no constant term, hence no force at q = 0, and exact zeros can be
    // demanded.
    solver->applyExternalForces(zero.data());
    ASSERT_EQ(solver->advanceTimestep(), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(solver->q()[i], 0.0);
        EXPECT_EQ(solver->qvel()[i], 0.0);
        EXPECT_EQ(solver->qaccel()[i], 0.0);
    }
}

TEST(ReducedNewmarkSolver, AStepAllocatesNothing) {
    const int r = 8;
    ForceModel f(randomConservativePolynomial(r, 9));
    FusedPolynomialForceModel fused(f.cubic, f.stiffness);
    GradientPolynomialForceModel gradient(f.cubic, f.stiffness);
    const std::vector<double> M = identity(r), F(r, 1e4);
    // The casts give the list a single element type, the base class pointer.
    for (PolynomialForceModel* model : {&f.forces, static_cast<PolynomialForceModel*>(&fused),
                                        static_cast<PolynomialForceModel*>(&gradient)})
        for (int which : {0, 1, 2}) {
            const long beforeConstruction = allocationsOnThisThread();
            // Three iterations with epsilon 0 make a step go through repeated force evaluations
            // and solves, not just one.
            ReducedNewmarkSolver solver(r, 0.001, M.data(), model, which, 0, 0, 3, 0, 0.25, 0.5);
            ASSERT_GT(allocationsOnThisThread(), beforeConstruction);  // the counter is live
            solver.applyExternalForces(F.data());
            // Counting starts after construction and after the load is set, so just the steps are
            // covered. The assertion inside the loop is counted as well and must not allocate when
            // it passes.
            const long before = allocationsOnThisThread();
            for (int step = 0; step < 10; step++) ASSERT_EQ(solver.advanceTimestep(), 0);
            EXPECT_EQ(allocationsOnThisThread(), before)
                << "solver " << which << (model == &fused ? " fused" : model == &gradient ? " gradient" : "");
        }
}

// With r = 0 there is nothing to point at, so null mass and model pointers must be accepted, and
// resetting the empty state must work.
TEST(ReducedNewmarkSolver, WithoutModesItConstructsAtRest) {
    ReducedNewmarkSolver solver(0, 0.001, nullptr, nullptr, 2, 0, 0, 1, 1e-6, 0.25, 0.5);
    EXPECT_EQ(solver.r(), 0);
    solver.returnToRest();
}

// A model of other size would make every step write past the r-sized arrays.
TEST(ReducedNewmarkSolverDeathTest, RefusesAForceModelOfAnotherSize) {
    ForceModel model = linearModel({1.0, 2.0, 3.0});
    const std::vector<double> M = identity(2);
    // The mass matrix does match the two modes, leaving the model's size as the sole mismatch. The
    // statement runs in a child process whose stderr is matched, hence the redirection of stdout.
    EXPECT_EXIT(
        {
            stdoutToStderr();
            ReducedNewmarkSolver(2, 0.001, M.data(), &model.forces, 2, 0, 0, 1, 1e-6, 0.25, 0.5);
        },
        testing::ExitedWithCode(1), "the reduced force model has 3 modes, the integrator 2");
}
