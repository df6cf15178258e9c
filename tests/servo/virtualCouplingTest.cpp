// The virtual coupling step: one-tick landing, velocity limits, the
// saturating spring, the rank hysteresis of the singular-value solve, static
// damping.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "servo/virtualCoupling.h"
#include "support/captureStdout.h"

namespace {

constexpr float kVc = 2.0f;

CouplingConfig config(bool saturation, bool rotational) {
    return {kVc, 3.0f, saturation, 1.0f, 1.0f / (2 * kVc), 0.5f, 0.1f, 0.2f, rotational};
}

ContactResult noContact() {
    ContactResult r{};
    r.reset();
    return r;
}

float length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

struct LandingCase {
    const char* name;
    bool saturation;
    bool rotational;
};

class CouplingLanding : public testing::TestWithParam<LandingCase> {};

// Without contact the object lands on the device in one tick (within the
// step limit, and within d0 when saturating), whichever solve is used.
TEST_P(CouplingLanding, NoContactLandsOnTheDeviceInOneTick) {
    const LandingCase c = GetParam();
    const float delta[3] = {0.03f, -0.02f, 0.01f};
    std::atomic<int> dofs{c.rotational ? 6 : 3};
    CouplingSvdStart start;
    float x[6];
    const std::string out =
        captureStdout([&] { couplingStep(config(c.saturation, c.rotational), noContact(), delta, {}, dofs, start, x); });
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(x[a], delta[a], 1e-6f);
    for (int a = 3; a < 6; ++a) EXPECT_NEAR(x[a], 0.0f, 1e-6f);
    EXPECT_EQ(dofs.load(), c.rotational ? 6 : 3);
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Solves, CouplingLanding,
                         testing::Values(LandingCase{"Cramer", false, false}, LandingCase{"Svd3", true, false},
                                         LandingCase{"LU6", false, true}, LandingCase{"Svd6", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VirtualCoupling, FarDeviceMovesTheObjectByTheStepLimit) {
    const float delta[3] = {0.6f, 0.0f, 0.8f};  // 10 x maxStepDisplacement
    std::atomic<int> dofs{3};
    CouplingSvdStart start;
    float x[6];
    couplingStep(config(false, false), noContact(), delta, {}, dofs, start, x);
    EXPECT_NEAR(length(x), 0.1f, 1e-6f);
    EXPECT_NEAR(x[0], 0.06f, 1e-6f);
    EXPECT_NEAR(x[2], 0.08f, 1e-6f);
}

TEST(VirtualCoupling, LargeRotationIsLimitedToTheStepAngle) {
    const float delta[3] = {0, 0, 0};
    // The object is turned 90 degrees about z from the handle.
    const Quaternion qErr{std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};
    std::atomic<int> dofs{6};
    CouplingSvdStart start;
    float x[6];
    couplingStep(config(false, true), noContact(), delta, qErr, dofs, start, x);
    EXPECT_NEAR(length(x + 3), 0.2f, 1e-6f);
    EXPECT_LT(x[5], 0.0f);  // towards the handle
}

TEST(VirtualCoupling, SaturatedSpringAtTwiceD0GivesPoint8161OfTheMaximum) {
    const CouplingConfig c = config(true, false);
    const float d0 = c.saturationDistance;
    const float delta[3] = {0.0f, 2 * d0, 0.0f};
    float force[3], stiffness[9];
    couplingSpring(c, delta, force, stiffness);
    EXPECT_NEAR(length(force), c.maxCouplingForce * (1 - std::exp(-1.0f) / 2), 1e-6f);
    EXPECT_NEAR(length(force) / c.maxCouplingForce, 0.8161f, 1e-4f);
    // At d0 the saturated spring joins the linear one.
    const float atD0[3] = {d0 * 1.000001f, 0, 0};
    couplingSpring(c, atD0, force, stiffness);
    EXPECT_NEAR(force[0], kVc * d0, 1e-5f);
}

TEST(VirtualCoupling, FullStaticDampingHoldsTheObjectInContact) {
    ContactResult contact = noContact();
    contact.pointsInContact = 1;
    CouplingConfig c = config(false, true);
    c.staticDamping = 1.0f;
    const float delta[3] = {0.05f, 0, 0};
    std::atomic<int> dofs{6};
    CouplingSvdStart start;
    float x[6];
    couplingStep(c, contact, delta, {1, 0, 0, 0}, dofs, start, x);
    for (float v : x) EXPECT_EQ(v, 0.0f);
}

// The rank of a diagonal system -k_vc diag(1, ..., 1, s) with the previous
// rank, the messages it prints and the rank it stores.
struct RankCase {
    const char* name;
    int n;
    int previousRank;
    float smallest;  // s, in units of k_vc
    int rank;
    const char* message;
};

class RankHysteresis : public testing::TestWithParam<RankCase> {};

TEST_P(RankHysteresis, KeepsOrDropsTheSmallestDirection) {
    const RankCase c = GetParam();
    float A[36] = {}, b[6] = {}, target[6] = {1, 2, 3, 4, 5, 6}, x[6];
    for (int i = 0; i < c.n; ++i) A[i + c.n * i] = -kVc;
    A[(c.n - 1) * (c.n + 1)] = -kVc * c.smallest;
    int rank = -1;
    CouplingSvdStart start;
    const std::string out =
        captureStdout([&] { rank = singularValueSolve(c.n, A, b, target, kVc * 0.001f, c.previousRank, start, x); });
    EXPECT_EQ(rank, c.rank);
    EXPECT_EQ(out, c.message);
    // With b = 0 the step is the null-space target's part in the dropped directions.
    EXPECT_NEAR(x[c.n - 1], rank < c.n ? target[c.n - 1] : 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankHysteresis,
    testing::Values(
        RankCase{"SixKeepsAboveATenthOfTheThreshold", 6, 6, 0.0005f, 6, ""},
        RankCase{"SixDropsBelowATenth", 6, 6, 0.00005f, 5,
                 "Virtual coupling rank is degenerate: 5; invoking degenerate rank handling.\n"},
        RankCase{"DroppedDirectionStaysOutBelowTheFullThreshold", 6, 5, 0.0005f, 5,
                 "Virtual coupling rank is degenerate: 5; invoking degenerate rank handling.\n"},
        RankCase{"DroppedDirectionReturnsAtTheFullThreshold", 6, 5, 0.00101f, 6,
                 "Full rank (6) detected (end of degeneracy).\n"},
        RankCase{"ThreeDrops", 3, 3, 0.00005f, 2,
                 "Degenerate virtual coupling system matrix rank encountered: 2 . Invoking degenerate rank "
                 "handling.\n"},
        RankCase{"ThreeReturns", 3, 2, 0.002f, 3, "Full rank (3) detected (end of degeneracy).\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// In contact, with every stiffness block filled and none of them symmetric:
// the step x solves the six-degree-of-freedom system written out here,
// [[K_xx - k_vc I, K_xθ], [K_θx, K_θθ - k_rot/2 (w I + [v]x)]] x =
// (-(F_env + k_vc Δ), -T_env + k_rot v), by either solve (the saturating
// spring is linear within d0).
TEST(VirtualCoupling, SixDegreesOfFreedomInContactSolveTheWholeSystem) {
    for (bool saturation : {false, true}) {
        SCOPED_TRACE(saturation);
        CouplingConfig c = config(saturation, true);
        c.staticDamping = 0.0f;
        c.maxStepDisplacement = c.maxStepAngle = 100.0f;
        ContactResult contact = noContact();
        contact.pointsInContact = 3;
        const float F[3] = {0.3f, -0.2f, 0.5f}, T[3] = {0.1f, 0.05f, -0.2f};
        const float kxx[9] = {-3.0f, 0.2f, 0.1f, 0.4f, -2.5f, 0.3f, -0.1f, 0.2f, -4.0f};
        const float kxt[9] = {0.1f, -0.3f, 0.2f, 0.5f, 0.1f, -0.2f, 0.3f, 0.4f, 0.1f};
        const float ktx[9] = {-0.2f, 0.1f, 0.4f, 0.3f, -0.1f, 0.2f, 0.1f, -0.5f, 0.3f};
        const float ktt[9] = {-1.0f, 0.3f, -0.2f, 0.1f, -1.5f, 0.4f, 0.2f, -0.3f, -2.0f};
        for (int k = 0; k < 9; ++k) {
            contact.stiffnessXX[k] = kxx[k];
            contact.stiffnessXTheta[k] = kxt[k];
            contact.stiffnessThetaX[k] = ktx[k];
            contact.stiffnessThetaTheta[k] = ktt[k];
        }
        for (int a = 0; a < 3; ++a) {
            contact.force[a] = F[a];
            contact.torque[a] = T[a];
        }
        const float delta[3] = {0.01f, -0.02f, 0.03f};
        const float n = std::sqrt(0.97f * 0.97f + 0.01f + 0.04f + 0.0009f);
        const Quaternion qErr{0.97f / n, 0.1f / n, -0.2f / n, 0.03f / n};
        std::atomic<int> dofs{6};
        CouplingSvdStart start;
        float x[6];
        captureStdout([&] { couplingStep(c, contact, delta, qErr, dofs, start, x); });

        const double h = 0.5 * c.couplingTorqueStiffness;
        const double v[3] = {qErr.x, qErr.y, qErr.z};
        const double spring[9] = {qErr.w, -v[2], v[1], v[2], qErr.w, -v[0], -v[1], v[0], qErr.w};
        double A[6][6], b[6];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                A[i][j] = kxx[3 * i + j] - (i == j ? kVc : 0.0);
                A[i][j + 3] = kxt[3 * i + j];
                A[i + 3][j] = ktx[3 * i + j];
                A[i + 3][j + 3] = ktt[3 * i + j] - h * spring[3 * i + j];
            }
            b[i] = -(F[i] + kVc * delta[i]);
            b[i + 3] = -T[i] + c.couplingTorqueStiffness * v[i];
        }
        for (int i = 0; i < 6; ++i) {
            double row = 0.0;
            for (int j = 0; j < 6; ++j) row += A[i][j] * x[j];
            EXPECT_NEAR(row, b[i], 1e-5) << "row " << i;
        }
    }
}

// A system the LU factorisation cannot solve (no spring, no contact) ends
// the process with its message.
TEST(VirtualCoupling, FailedLUSolveEndsTheProcess) {
    CouplingConfig singular = config(false, true);
    singular.couplingStiffness = 0.0f;
    singular.couplingTorqueStiffness = 0.0f;
    const float delta[3] = {0.01f, 0.0f, 0.0f};
    std::atomic<int> dofs{6};
    CouplingSvdStart start;
    float x[6];
    EXPECT_EXIT((stdoutToStderr(), couplingStep(singular, noContact(), delta, {1, 0, 0, 0}, dofs, start, x)),
                testing::ExitedWithCode(1), "Error: lapack solver failed to converge. Solver exit code: [1-6]\n");
}

// A contact stiffness that is not a number (a broken field or model) gives
// the singular-value solve a system it cannot decompose: it ends the process
// with its message, in both the 3 and the 6 degree-of-freedom forms, rather
// than sending a step that is not a number.
TEST(VirtualCoupling, FailedSingularValueSolveEndsTheProcess) {
    for (const bool rotational : {false, true}) {
        ContactResult contact = noContact();
        contact.stiffnessXX[4] = std::nanf("");
        const float delta[3] = {0.01f, 0.0f, 0.0f};
        std::atomic<int> dofs{rotational ? 6 : 3};
        CouplingSvdStart start;
        float x[6];
        EXPECT_EXIT((stdoutToStderr(), couplingStep(config(true, rotational), contact, delta, {1, 0, 0, 0}, dofs, start, x)),
                    testing::ExitedWithCode(1), "Error: svd solver exited with a non-zero code: [0-9-]+\n")
            << (rotational ? "6" : "3") << " degrees of freedom";
    }
}

}  // namespace
