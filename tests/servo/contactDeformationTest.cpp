// The deformable response: contact forces drive one Newmark step per tick,
// and a whole contact tick allocates nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "contactFixture.h"
#include "reduced/fusedPolynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/deformableStep.h"
#include "support/allocationCounter.h"
#include "tests/reduced/polynomialFixture.h"

namespace {

struct DeformableFixture : ContactFixture {
    DeformableFixture()
        : ContactFixture(patch(5, 0.0f, 0.0f, -0.1f)),
          model(randomConservativePolynomial(kModes, 7, 0.01)),
          fused(model.cubic, model.stiffness),
          integrator(kModes, 0.001, identity().data(), &fused, ReducedNewmarkSolver::kPositiveDefinite, 0.0, 0.0, 1,
                     1e-6, 0.25, 0.5) {}

    static std::vector<double> identity() {
        std::vector<double> m(kModes * kModes, 0.0);
        for (int i = 0; i < kModes; ++i) m[i * kModes + i] = 1.0;
        return m;
    }

    // One tick's contact and step; returns the contact stiffness.
    float tickOnce() {
        evaluate();
        const float k = applyContactStiffness(result, 100.0f);
        stepDeformableModel(reduced, integrator, deformable, k, modalMutex);
        return k;
    }

    PolynomialModel model;
    FusedPolynomialForceModel fused;
    ReducedNewmarkSolver integrator;
    DeformableSettings deformable;
    std::mutex modalMutex;
};

// The patch sits in the half-space; mode 0 lifts it out. Pressed, the
// object's q_0 grows and the others stay near zero; the float copies and
// |q| follow q. Without compliance or with deformations off nothing moves.
TEST(ContactDeformation, ContactForcesPushTheShellOutOfTheObject) {
    struct Case {
        const char* name;
        float compliance;
        int enabled;
        bool moves;
    };
    const Case cases[] = {
        {"pressed", 1.0f, 1, true},
        {"no compliance", 0.0f, 1, false},
        {"deformations off", 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeformableFixture f;
        f.deformable.compliance = c.compliance;
        f.deformable.deformationsEnabled = c.enabled;
        const float k = f.tickOnce();
        // 25 points 0.1 deep: the accumulator holds 2.5 for mode 0.
        EXPECT_NEAR(f.reduced.externalForce[0], c.compliance * k * 2.5, 1e-4);
        for (int tick = 0; tick < 20; ++tick) f.tickOnce();
        if (c.moves) {
            EXPECT_GT(f.reduced.q[0], 1e-6);
            for (int j = 1; j < ContactFixture::kModes; ++j) EXPECT_LT(std::fabs(f.reduced.q[j]), 0.1 * f.reduced.q[0]);
        } else {
            EXPECT_EQ(f.reduced.q[0], 0.0);
        }
        for (int j = 0; j < ContactFixture::kModes; ++j) {
            EXPECT_EQ(f.reduced.q[j], f.integrator.q()[j] * c.enabled);
            EXPECT_EQ(f.reduced.qFloat[j], static_cast<float>(f.reduced.q[j]));
            EXPECT_EQ(f.reduced.qAbs[j], std::fabs(f.reduced.qFloat[j]));
        }
    }
}

// The lifted shell is shallower on the next tick: q feeds back into contact.
TEST(ContactDeformation, DeformationReducesTheNextTicksDepth) {
    DeformableFixture f;
    f.tickOnce();
    const float before = f.result.minDistance;
    for (int tick = 0; tick < 20; ++tick) f.tickOnce();
    const float lift = f.reduced.qFloat[0];
    f.tickOnce();
    EXPECT_NEAR(f.result.minDistance, before + lift, 1e-5);
    EXPECT_GT(f.result.minDistance, before);
}

TEST(ContactDeformation, RequestedResetReturnsToRestBeforeTheStep) {
    DeformableFixture f;
    for (int tick = 0; tick < 10; ++tick) f.tickOnce();
    ASSERT_GT(f.reduced.q[0], 0.0);
    f.deformable.deformationsEnabled = 0;
    f.reduced.requestReset();
    f.tickOnce();
    EXPECT_FALSE(f.reduced.resetRequested);
    EXPECT_EQ(f.integrator.q()[0], 0.0);
    EXPECT_EQ(f.integrator.qvel()[0], 0.0);
    EXPECT_EQ(f.reduced.q[0], 0.0);
}

// A thousand ticks, nine in ten in contact (the tenth reads the voxel map),
// traversal and all points, with every list collected: no allocation on
// this thread.
TEST(ContactDeformation, ContactTicksAllocateNothing) {
    for (int useTree : {1, 0}) {
        SCOPED_TRACE(useTree);
        DeformableFixture f;
        f.attachTree(flatTree(25), 1000, 0.85);
        f.settings.useBDTree = useTree;
        f.settings.collectContactLists = 1;
        f.settings.displayBDTree = 1;
        f.deformable.compliance = 0.001f;  // stays pressed in
        f.settings.normalCorrection = 1;
        f.scene.normalCorrection = f.modes.get();
        f.tickOnce();
        const long before = allocationsOnThisThread();
        int inContact = 0;
        for (int tick = 2; tick <= 1001; ++tick) {
            f.tick.tickCount = tick;
            f.settings.useVoxmap = tick % 10 == 0;  // where the voxel map sees the interior
            f.tickOnce();
            inContact += f.result.pointsInContact > 0;
        }
        EXPECT_EQ(allocationsOnThisThread(), before);
        EXPECT_EQ(inContact, 900);
    }
}

// An integrator whose system cannot be factored (a negative mass given to
// the positive-definite solver) ends the process at its first step.
TEST(ContactDeformation, FailedIntegratorStepEndsTheProcess) {
    constexpr int r = ContactFixture::kModes;
    PolynomialModel model(randomConservativePolynomial(r, 7, 0.01));
    FusedPolynomialForceModel fused(model.cubic, model.stiffness);
    std::vector<double> mass(r * r, 0.0);
    for (int i = 0; i < r; ++i) mass[i * r + i] = -1.0;
    ReducedNewmarkSolver integrator(r, 0.001, mass.data(), &fused, ReducedNewmarkSolver::kPositiveDefinite, 0.0, 0.0,
                                    1, 1e-6, 0.25, 0.5);
    ReducedModelBuffers buffers;
    buffers.allocate(r);
    DeformableSettings settings;
    std::mutex modalMutex;
    EXPECT_EXIT((stdoutToStderr(), stepDeformableModel(buffers, integrator, settings, 1.0f, modalMutex)),
                testing::ExitedWithCode(1),
                "Error: implicit Newmark integrator \\(r=4\\) returned a non-zero exit status.");
}

}  // namespace
