// Contact wrench, stiffness and distances of the point shell against a
// half-space: all points, the traversal and the voxel map.

#include <gtest/gtest.h>

#include <cmath>

#include "contactFixture.h"
#include "servo/pointEvaluation.h"

namespace {

constexpr float kDepth = 0.1f;
constexpr float kStiffness = 2.0f;

struct PatchCase {
    const char* name;
    int side;
    float cx, cy;                // patch centre
    std::array<float, 3> pivot;  // objectPosition, the torque's origin
    bool traversal;
};

// Each point pushes the object down by k * depth; past 10 points the total
// is that of 10 points. The torque about the pivot follows from the patch
// centre's offset.
TEST(ContactForce, FlatPatchInAHalfSpaceGivesStiffnessTimesDepthAlongTheNormal) {
    const PatchCase cases[] = {
        {"nine points, centred", 3, 0.2f, -0.1f, {0.2f, -0.1f, 0.0f}, false},
        {"25 points, centred", 5, 0.2f, -0.1f, {0.2f, -0.1f, 0.0f}, false},
        {"25 points, off centre", 5, 0.2f, -0.1f, {0.0f, 0.0f, 0.0f}, false},
        {"25 points, off centre, traversal", 5, 0.2f, -0.1f, {0.0f, 0.0f, 0.0f}, true},
        {"nine points, off centre, traversal", 3, -0.3f, 0.25f, {0.0f, 0.0f, 0.0f}, true},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ContactFixture f(patch(c.side, c.cx, c.cy, -kDepth));
        const int n = c.side * c.side;
        if (c.traversal) f.attachTree(flatTree(n), 1000, 1.0);
        f.setPose({1, 0, 0, 0, 1, 0, 0, 0, 1}, c.pivot);
        ContactResult r = f.evaluate();
        EXPECT_EQ(r.pointsInContact, n);
        EXPECT_NEAR(r.minDistance, -kDepth, 1e-6);
        const float k = applyContactStiffness(r, kStiffness);
        const float points = n > 10 ? 10.0f : static_cast<float>(n);
        EXPECT_FLOAT_EQ(k * n, kStiffness * points);
        const float fz = -kStiffness * kDepth * points;
        EXPECT_NEAR(r.force[0], 0.0f, 1e-5);
        EXPECT_NEAR(r.force[1], 0.0f, 1e-5);
        EXPECT_NEAR(r.force[2], fz, 1e-5);
        // r x f with f along z: (r_y f_z, -r_x f_z, 0), summed over the patch.
        const float ox = c.cx - c.pivot[0], oy = c.cy - c.pivot[1];
        EXPECT_NEAR(r.torque[0], oy * fz, 1e-5);
        EXPECT_NEAR(r.torque[1], -ox * fz, 1e-5);
        EXPECT_NEAR(r.torque[2], 0.0f, 1e-5);
        // The deformable object is pushed up: mode 0 receives depth per point.
        EXPECT_NEAR(f.reduced.forceAccumulator[0], n * kDepth, 1e-5);
    }
}

// All points in a field whose box lies in free space (a ball of radius 0.5
// in the box [-1, 1]^3): points far outside the box are settled without
// their modal rows, so every total must be what evaluating each point in
// turn gives, bit for bit, including points that start outside the box and
// are moved into it, or into the ball, by the modes.
TEST(ContactForce, AllPointsEqualsEvaluatingEachPointInTurn) {
    struct Point {
        std::array<float, 3> rest;
        std::array<float, 3> motion;  // of mode 0 per unit q
    };
    const Point points[] = {
        {{1.6f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},    // moved 1.3 into the ball
        {{1.25f, 0.1f, 0.0f}, {-1.0f, 0.0f, 0.0f}},   // moved just inside the box
        {{0.0f, -1.7f, 0.2f}, {0.0f, 1.0f, 0.0f}},    // moved into the ball
        {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},     // far outside, moved along a face
        {{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}},    // far outside, moved towards the box
        {{0.1f, 0.2f, 0.1f}, {0.0f, 0.0f, 1.0f}},     // inside the ball
        {{0.7f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},     // inside the box, clear of the ball
        {{-1.2f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},    // moved onto the box's face
    };
    for (const float q0 : {0.0f, 0.2f, 1.3f}) {
        SCOPED_TRACE(q0);
        std::vector<std::array<float, 3>> rest;
        for (const Point& p : points) rest.push_back(p.rest);
        ContactFixture f(rest);
        const int n = ContactFixture::kResolution + 1;
        std::vector<float> ball;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const float x = -1.0f + 2.0f * i / (n - 1), y = -1.0f + 2.0f * j / (n - 1),
                                z = -1.0f + 2.0f * k / (n - 1);
                    ball.push_back(std::sqrt(x * x + y * y + z * z) - 0.5f);
                }
        f.grid.setField(ContactFixture::kResolution, {-1, -1, -1}, {1, 1, 1}, ball);
        f.field = std::make_unique<FastDistanceField>(f.grid);
        f.scene.field = f.field.get();
        const int numPoints = static_cast<int>(rest.size());
        std::vector<float> U(static_cast<std::size_t>(3) * numPoints * ContactFixture::kModes, 0.0f);
        for (int p = 0; p < numPoints; ++p)
            for (int a = 0; a < 3; ++a) {
                U[3 * p + a] = points[p].motion[a];                         // mode 0
                U[3 * numPoints + 3 * p + a] = 0.01f * (a + 1) * (p % 3);  // mode 1: small
            }
        f.modes = std::make_unique<PaddedModalMatrix>(numPoints, ContactFixture::kModes, U.data());
        f.scene.modes = f.modes.get();
        f.setPose({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0.05f, -0.02f, 0.0f});  // a quarter turn about z
        f.reduced.qFloat[0] = q0;
        f.reduced.qFloat[1] = -0.7f;

        ReducedModelBuffers turn;
        turn.allocate(ContactFixture::kModes);
        std::copy_n(f.reduced.qFloat.get(), turn.paddedLength, turn.qFloat.get());
        ContactResult expected{};
        expected.reset();
        {
            PointEvaluator evaluator(f.scene, f.settings, f.tick.objectRotation, f.tick.objectPosition, turn, expected);
            PointEvaluator::Placed placed;
            for (int p = 0; p < numPoints; ++p) {
                const float d = evaluator.evaluate<BoxRule::kStrictlyInside>(p, placed);
                if (d < 0) evaluator.addContact(placed, d);
            }
        }
        const ContactResult& r = f.evaluate();
        EXPECT_EQ(r.pointsInContact, expected.pointsInContact);
        EXPECT_EQ(r.pointLookups, expected.pointLookups);
        EXPECT_EQ(r.minDistance, expected.minDistance);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(r.force[a], expected.force[a]);
            EXPECT_EQ(r.torque[a], expected.torque[a]);
        }
        for (int e = 0; e < 9; ++e) {
            EXPECT_EQ(r.stiffnessXX[e], expected.stiffnessXX[e]);
            EXPECT_EQ(r.stiffnessXTheta[e], expected.stiffnessXTheta[e]);
            EXPECT_EQ(r.stiffnessThetaX[e], expected.stiffnessThetaX[e]);
            EXPECT_EQ(r.stiffnessThetaTheta[e], expected.stiffnessThetaTheta[e]);
        }
        for (int j = 0; j < turn.paddedLength; ++j) EXPECT_EQ(f.reduced.forceAccumulator[j], turn.forceAccumulator[j]);
        if (q0 == 1.3f) {
            EXPECT_GE(r.pointsInContact, 3);  // the three points moved into the ball
        }
    }
}

TEST(ContactForce, PointsClearOfTheSurfaceGiveNothing) {
    ContactFixture f(patch(3, 0.0f, 0.0f, 0.2f));
    const ContactResult& r = f.evaluate();
    EXPECT_EQ(r.pointsInContact, 0);
    EXPECT_NEAR(r.minDistance, 0.2f, 1e-6);
    EXPECT_EQ(r.force[2], 0.0f);
    EXPECT_EQ(r.pointsEvaluated, 9);
    EXPECT_EQ(r.childNodesEvaluated, 0);
}

using Matrix = std::array<float, 9>;

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return c;
}

Matrix crossMatrix(const float a[3]) { return {0, -a[2], a[1], a[2], 0, -a[0], -a[1], a[0], 0}; }

Matrix transpose(const Matrix& a) {
    Matrix t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[3 * i + j] = a[3 * j + i];
    return t;
}

// One point under a rotated, shifted object: the four blocks against their
// defining products.
TEST(ContactForce, StiffnessBlocksOfOneContact) {
    ContactFixture f({{0.3f, -0.2f, 0.15f}});
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    f.setPose({c, 0, s, 0, 1, 0, -s, 0, c}, {0.1f, 0.2f, 0.3f});  // about y
    const ContactResult& r = f.evaluate();
    ASSERT_EQ(r.pointsInContact, 1);
    const float d = r.minDistance;
    const float n[3] = {0, 0, 1};
    const float x[3] = {0.3f, -0.2f, 0.15f};
    const float rr[3] = {x[0] - 0.1f, x[1] - 0.2f, x[2] - 0.3f};
    const float fv[3] = {0, 0, d};
    // The object frame's z of the point is its distance.
    EXPECT_NEAR(d, s * rr[0] + c * rr[2], 1e-5);
    Matrix N;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) N[3 * i + j] = -n[i] * n[j];
    const Matrix R = crossMatrix(rr), F = crossMatrix(fv);
    const Matrix xTheta = product(N, transpose(R)), thetaX = product(R, N), thetaTheta = product(product(R, N), transpose(R));
    for (int e = 0; e < 9; ++e) {
        const int i = e / 3, j = e % 3;
        EXPECT_NEAR(r.stiffnessXX[e], N[e], 1e-6) << e;
        EXPECT_NEAR(r.stiffnessXTheta[e], xTheta[e] - F[e], 1e-6) << e;
        EXPECT_NEAR(r.stiffnessThetaX[e], thetaX[e] - F[e], 1e-6) << e;
        EXPECT_NEAR(r.stiffnessThetaTheta[e], thetaTheta[e] + rr[i] * fv[j] - fv[i] * rr[j], 1e-6) << e;
    }
}

// Half-space z < 0, cells of 0.125, surface offset 0.35 cells: the cell
// [-0.125, 0] is interior, [0, 0.125] surface (centre 0.0625), and [0.25,
// 0.375] free space one cell out.
TEST(ContactForce, VoxelMapDistances) {
    struct Case {
        float z;
        float expected;
        bool contact;
    };
    const Case cases[] = {
        {-0.05f, 1e-14f, false},         // interior: never contact
        {0.05f, 0.05f - 0.0625f, true},  // surface: below the cell centre's plane
        {0.1f, 0.1f - 0.0625f, false},   // surface: above it
        {0.3f, 0.125f, false},           // free space
        {-0.5f, 1e-14f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ContactFixture f({{0.01f, 0.02f, c.z}});
        f.settings.useVoxmap = 1;
        const ContactResult& r = f.evaluate();
        EXPECT_NEAR(r.minDistance, c.expected, 1e-6);
        EXPECT_EQ(r.pointsInContact, c.contact ? 1 : 0);
    }
}

// On a face of the box: the all-points rule reads the smallest boundary
// value (-1 at the bottom face), the traversal looks the field up.
TEST(ContactForce, PointOnAFaceOfTheBox) {
    ContactFixture f({{1.0f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.5f}});
    EXPECT_NEAR(f.evaluate().minDistance, -1.0f, 1e-6);
    f.attachTree(flatTree(2), 100, 1.0);
    EXPECT_NEAR(f.evaluate().minDistance, 0.5f, 1e-6);
}

}  // namespace

namespace {

// Normal correction C q = (0.5, 0, 0) tilts the stored normal (0, 0, 1) to
// (-0.5, 0, 1) / |.|: the force follows it; without correction it does not.
TEST(ContactForce, NormalCorrectionTiltsTheContactNormal) {
    for (int corrected : {1, 0}) {
        SCOPED_TRACE(corrected);
        ContactFixture f({{0.0f, 0.0f, -0.1f}});
        std::vector<float> C(3 * ContactFixture::kModes, 0.0f);
        C[3 * 1 + 0] = 1.0f;  // mode 1 moves the normal along x
        const PaddedModalMatrix correction(1, ContactFixture::kModes, C.data());
        f.scene.normalCorrection = &correction;
        f.settings.normalCorrection = corrected;
        f.reduced.qFloat[1] = 0.5f;  // mode 1 does not move the point
        const ContactResult& r = f.evaluate();
        ASSERT_EQ(r.pointsInContact, 1);
        const float length = corrected ? std::sqrt(1.25f) : 1.0f;
        EXPECT_NEAR(r.force[0], corrected ? 0.1f * 0.5f / length : 0.0f, 1e-6);
        EXPECT_NEAR(r.force[2], -0.1f / length, 1e-6);
    }
}

}  // namespace
