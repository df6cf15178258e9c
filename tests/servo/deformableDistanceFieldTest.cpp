/*
 * Checks the distance field of a deforming object from its smallest pieces up to its use in
 * contact. Neighbour search and blending weights are tested first as plain functions, then the
 * field that combines them. Domains are written to temporary files and loaded back. A field is
 * built over them, and setting q runs an update that moves the proxies and inverts their
 * gradients. Queries read that updated state and remember the nearest proxy, which a later force
 * projection pushes. Expected values come from brute-force searches or from deformations simple
 * enough to solve by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <random>

#include "contactFixture.h"
#include "geometry/distanceFieldDomain.h"
#include "geometry/domainFixtures.h"
#include "servo/deformableDistanceField.h"
#include "servo/proxyWeights.h"
#include "support/allocationCounter.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

using namespace domainFixtures;

namespace {

// Plain weights are 1/e divided by their sum. Here the inverses 1, 0.5, 0.25 and 0.25 add up to 2,
// which gives 0.5, 0.25, 0.125 and 0.125.
TEST(ProxyWeights, InverseDistanceAndRankWeights) {
    const float four[4] = {1, 2, 4, 4};
    float w[5];
    proxyWeights(four, 4, false, w);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_FLOAT_EQ(w[2], 0.125f);
    EXPECT_FLOAT_EQ(w[3], 0.125f);
    // Inverse distances 1, 0.5, 0.25, 0.2, 0.1 mapped from 0.1 ... 1 onto
    // 0 ... 1: the farthest drops out.
    const float five[5] = {1, 2, 4, 5, 10};
    proxyWeights(five, 5, true, w);
    // Each entry is (1/e - 0.1) / 0.9, so e = 2 gives 0.4 / 0.9. The five add up to 1.55 / 0.9,
    // which makes the first weight 0.9 / 1.55, about 0.58.
    const float raw[5] = {1.0f, 0.4f / 0.9f, 0.15f / 0.9f, 0.1f / 0.9f, 0.0f};
    const float sum = std::accumulate(raw, raw + 5, 0.0f);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], raw[i] / sum, 1e-6f) << i;
    // Compared exactly: a neighbour at the far end must contribute nothing at all, not merely a
    // little.
    EXPECT_EQ(w[4], 0.0f);
}

// The two divisions by zero the blend would make: a query on a proxy, and
// rank weights of neighbours all at one distance.
TEST(ProxyWeights, CoincidentOrEqualNeighboursShareEqualFiniteWeights) {
    struct Case {
        std::vector<float> e;
        bool rank;
        std::vector<float> expected;
    };
    // When some distances are zero, only those neighbours count and they split the weight equally:
    // two zeros among five give 0.5 each. When rank weights meet equal distances, the range they
    // are mapped from is empty, and the result falls back to 1/n.
    const Case cases[] = {
        {{0, 1, 2, 3}, false, {1, 0, 0, 0}},
        {{0, 1, 0, 3, 4}, true, {0.5f, 0, 0.5f, 0, 0}},
        {{1e-39f, 1, 2, 3}, false, {1, 0, 0, 0}},  // 1/e overflows
        {{2, 2, 2, 2, 2}, true, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
        {{3, 3, 3, 3}, false, {0.25f, 0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        std::vector<float> w(c.e.size());
        proxyWeights(c.e.data(), static_cast<int>(c.e.size()), c.rank, w.data());
        for (std::size_t i = 0; i < w.size(); ++i) EXPECT_FLOAT_EQ(w[i], c.expected[i]) << i;
    }
}

// Compares the search with a full sort of 100 proxies drawn from a fixed seed, so a failure
// repeats.
TEST(NearestProxies, KeepsTheKNearestSortedAndTheNearestOverall) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<float> positions(300);
    for (float& x : positions) x = coordinate(random);
    const float y[3] = {0.1f, -0.2f, 0.3f};
    std::vector<std::pair<float, int>> all;
    for (int j = 0; j < 100; ++j) {
        float d2 = 0;
        // Squared distances are compared exactly further down, so the order of subtraction and
        // summation matters here; rearranging it could change the last bit.
        for (int a = 0; a < 3; ++a) d2 += (y[a] - positions[3 * j + a]) * (y[a] - positions[3 * j + a]);
        all.push_back({d2, j});
    }
    std::sort(all.begin(), all.end());
    float d2[5];
    int index[5];
    // Starting from the largest float and index -1 lets the first proxy examined become the
    // nearest so far.
    float best = FLT_MAX;
    int bestIndex = -1;
    nearestProxies(positions.data(), 100, 5, y, d2, index, best, bestIndex);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(index[i], all[i].second);
        EXPECT_EQ(d2[i], all[i].first);
    }
    EXPECT_EQ(bestIndex, all[0].second);
}

// A field over domains written by the test; q2 set by hand.
struct FieldFixture {
    // The file name carries the number of domains loaded so far, which keeps the files of one
    // fixture apart. Call this before build(), which collects the domains that exist at that
    // moment.
    void add(const DomainSpec& spec) {
        captureStdout([&] { loaded.push_back(DistanceFieldDomain::load(writeDomain(dir, spec, "d" + std::to_string(loaded.size())).c_str())); });
    }
    // The field gets raw pointers, while the domains stay owned by the fixture. Calling it again
    // replaces the field and leaves earlier references to it dangling.
    DeformableDistanceField& build(int r) {
        std::vector<const DistanceFieldDomain*> domains;
        for (const auto& d : loaded) domains.push_back(d.get());
        field = std::make_unique<DeformableDistanceField>(domains, r, nullptr);
        return *field;
    }
    // Overwrites the leading coordinates and runs one update, as a servo tick would. The list must
    // not be longer than the r given to build(); coordinates beyond a shorter list keep their
    // values.
    void setQ(std::initializer_list<float> q, bool enabled = true) {
        std::copy(q.begin(), q.end(), field->model.qFloat.get());
        field->update(enabled, displayMutex);
    }
    TempDir dir;
    std::vector<std::unique_ptr<DistanceFieldDomain>> loaded;
    // Declared after the domains so that it is destroyed before them, since it points into them.
    std::unique_ptr<DeformableDistanceField> field;
    std::mutex displayMutex;
};

// Modes that move every proxy and its gradient like a uniform scaling of
// space by 1 + q: Phi_j = x_j, Psi_j = I.
void scalingModes(DomainSpec& s) {
    // The proxies must be set before this is called, because both mode arrays are sized and filled
    // from them.
    const int P = static_cast<int>(s.proxies.size() / 3);
    s.r = 1;
    s.proxyModes.assign(s.proxies.begin(), s.proxies.end());
    s.gradientModes.assign(9 * P, 0.0);
    // Gradients are 3 x 3 blocks of nine values per proxy, so the step of 4 lands on the diagonal
    // entries 0, 4 and 8.
    for (int j = 0; j < P; ++j)
        for (int a = 0; a < 3; ++a) s.gradientModes[9 * j + 4 * a] = 1.0;
}

// The flag is the weighting the field is expected to choose by itself for P proxies and K
// neighbours; the test does not set it.
struct NeighbourCase {
    const char* name;
    int P, K;
    bool rank;
};

class DeformableDistanceAtRest : public testing::TestWithParam<NeighbourCase> {};

// At q = 0 the proxies sit at their rest positions and the gradients are the identity, so blending
// with weights that sum to 1 must give back the rest distance, whichever neighbours are used.
TEST_P(DeformableDistanceAtRest, EqualsTheRestFieldsDistance) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(GetParam().P);
    s.K = GetParam().K;
    scalingModes(s);
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    f.setQ({0.0f});
    const DomainServo& d = field.domain(0);
    ASSERT_EQ(d.rankWeights, GetParam().rank);
    for (const std::array<float, 3>& y : {std::array<float, 3>{0.1f, 0.2f, -0.3f}, {0.7f, -0.1f, 0.2f},
                                          {-0.05f, 0.0f, 0.45f}, {1.5f, 0.3f, 0.0f}}) {
        const float D = field.deformableDistance(y.data());
        EXPECT_NEAR(D, field.restDistance(y.data()), 1e-5f);
        EXPECT_NEAR(std::accumulate(d.weights.begin(), d.weights.end(), 0.0f), 1.0f, 1e-5f);
        // The neighbours are the K nearest, and the nearest is remembered.
        std::vector<std::pair<float, int>> all;
        // The reference search runs over the deformed positions, the ones the query itself works
        // with.
        for (int j = 0; j < d.numProxies; ++j) {
            float d2 = 0;
            for (int a = 0; a < 3; ++a) d2 += std::pow(y[a] - d.deformedPositions[3 * j + a], 2.0f);
            all.push_back({d2, j});
        }
        std::sort(all.begin(), all.end());
        EXPECT_EQ(field.nearestVertex(), all[0].second);
        // Neighbours are sorted by distance, so the last one is the farthest. It sets the lower
        // end of the rank mapping, and its weight is therefore exactly zero.
        if (GetParam().rank) {
            EXPECT_EQ(d.neighbourIndices[GetParam().K - 1], all[GetParam().K - 1].second);
            EXPECT_EQ(d.weights[GetParam().K - 1], 0.0f);  // the farthest of the K
        } else {
            // The stored neighbour distances are true distances here, not the squares that the
            // search returns, so their inverses can be normalised directly.
            float inverseSum = 0;
            for (int i = 0; i < d.neighbours; ++i) inverseSum += 1.0f / d.neighbourDistances[i];
            for (int i = 0; i < d.neighbours; ++i)
                EXPECT_NEAR(d.weights[i], 1.0f / d.neighbourDistances[i] / inverseSum, 1e-6f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DeformableDistanceAtRest,
                         testing::Values(NeighbourCase{"fourOfFourPlain", 4, 4, false},
                                         NeighbourCase{"fiveOfAHundredRank", 100, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result is measured in the rest shape and is not multiplied by the stretch. With q = 0.5, the
// query x = 0.1 maps back to 0.0667 and the expected distance is -0.1333, although the stretched
// plane at x = 0.3 is 0.2 away.
TEST(DeformableDistance, AUniformStretchScalesTheDistanceBack) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(30);
    s.K = 5;
    s.distance = [](double x, double, double) { return x - 0.2; };  // trilinear samples are exact
    scalingModes(s);
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    for (float q : {0.5f, -0.25f}) {
        f.setQ({q});
        const float scale = 1.0f + q;
        for (const std::array<float, 3>& y : {std::array<float, 3>{0.1f, 0.2f, -0.3f}, {0.3f, -0.1f, 0.2f},
                                              {-0.5f, 0.0f, 0.4f}}) {
            // y comes from the rest point y / scale, whose distance is its x - 0.2.
            EXPECT_NEAR(field.deformableDistance(y.data()), y[0] / scale - 0.2f, 1e-5f) << q;
        }
        // The surface moved with the stretch.
        const float onSurface[3] = {0.2f * scale, 0.1f, 0.0f};
        EXPECT_NEAR(field.deformableDistance(onSurface), 0.0f, 1e-5f);
    }
}

// The order of the q values matters: 0.25 comes between the singular cases so that a kept inverse
// (0.8) can be told from the initial identity (1).
TEST(DeformableDistance, ASingularGradientKeepsTheLastInvertibleInverse) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(4);
    scalingModes(s);
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    const DomainServo& d = field.domain(0);
    f.setQ({-1.0f});  // F = 0 from the first tick: the identity stays
    EXPECT_EQ(d.inverseGradients[0], 1.0f);
    f.setQ({0.25f});
    // F is 1.25 times the identity, so the diagonal of its inverse is 1 / 1.25 = 0.8.
    EXPECT_FLOAT_EQ(d.inverseGradients[4], 0.8f);
    // At q = -2, F is minus the identity. It does have an inverse, but its determinant is -1, and
    // such an inverse must not replace the last one kept.
    for (float q : {-1.0f, -2.0f}) {  // collapsed, then inside out
        f.setQ({q});
        for (int e = 0; e < 9; ++e) EXPECT_FLOAT_EQ(d.inverseGradients[e], e % 4 == 0 ? 0.8f : 0.0f);
        const float y[3] = {0.1f, 0.1f, 0.1f};
        EXPECT_TRUE(std::isfinite(field.deformableDistance(y)));
    }
}

TEST(DeformableDistance, SwitchedOffItIsTheRestShape) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(4);
    scalingModes(s);
    f.add(s);
    s.sphereRadius = 0.3;
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    // q stays at 0.5 while deformation is disabled, so proxies at their rest positions show that
    // the update ignored it.
    f.setQ({0.5f}, false);
    EXPECT_EQ(field.domain(0).deformedPositions[0], field.domain(0).domain->restPositions()[0]);
    // The nearer of the two rest-shape domains.
    const float y[3] = {0.0f, 0.0f, 0.9f};
    // A sphere of radius 0.3 about the origin would be 0.6 away, so 0.4 has to come from the first
    // domain. The tolerance is wide because a sphere's distance is not linear between grid
    // samples.
    EXPECT_NEAR(field.restDistance(y), 0.4f, 0.05f);
}

// The proxies and gradients the display reads are one tick's copy, taken
// only while it asks.
TEST(DeformableDistance, TheDisplayCopiesOneTicksProxies) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(4);
    scalingModes(s);
    f.add(s);
    s.proxies = helixProxies(3);
    scalingModes(s);
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    std::vector<std::vector<float>> positions, gradients;
    f.setQ({1.0f});
    field.copyForDisplay(f.displayMutex, positions, gradients);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0][0], 0.0f);  // not asked for yet
    // The request takes effect at the next update, so q is set again before copying.
    field.requestDisplayCopy(true);
    f.setQ({1.0f});
    field.copyForDisplay(f.displayMutex, positions, gradients);
    ASSERT_EQ(positions[1].size(), 9u);
    ASSERT_EQ(gradients[1].size(), 27u);
    EXPECT_FLOAT_EQ(positions[0][0], 2.0f * helixProxies(4)[0]);
    // By now s describes the second domain. Index 3 is the x of its second proxy, doubled because
    // q = 1 scales space by 2.
    EXPECT_FLOAT_EQ(positions[1][3], 2.0f * s.proxies[3]);
    EXPECT_FLOAT_EQ(gradients[0][8], 2.0f);
    EXPECT_FLOAT_EQ(gradients[1][26], 2.0f);
}

TEST(DeformableDistance, TheUpdateAndTheQueryAllocateNothing) {
    FieldFixture f;
    DomainSpec s;
    s.proxies = helixProxies(50);
    scalingModes(s);
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    // Requested before counting starts, so that the update measured below includes the display
    // copy.
    field.requestDisplayCopy(true);
    const float y[3] = {0.1f, 0.2f, 0.3f}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, force[3] = {0, 0, 1};
    const long before = allocationsOnThisThread();
    f.setQ({0.3f});
    field.deformableDistance(y);
    // Comes after the query, which determines the proxy that takes the force.
    field.projectForce(R, force);
    EXPECT_EQ(allocationsOnThisThread(), before);
}

// Contact against a field whose domain is the half-space z < 0 (the
// manipulated object): the traversal pushes the field at the nearest
// proxy; the all-points evaluation leaves it alone.
TEST(DeformableDistanceContact, OnlyTheTraversalPushesTheField) {
    ContactFixture c(patch(4, 0.0f, 0.0f, -0.05f));
    FieldFixture f;
    DomainSpec s;
    s.proxies = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f, 0.0f, -0.5f, 0.0f};
    s.r = 1;
    s.proxyModes.assign(12, 0.0);
    // The other proxies have zero modes, so a force applied to them would leave the accumulator
    // unchanged.
    s.proxyModes[2] = 1.0;  // proxy 0 moves along z
    s.distance = [](double, double, double z) { return z; };
    f.add(s);
    DeformableDistanceField& field = f.build(1);
    c.scene.deformableField = &field;
    c.scene.field = &field.firstField();
    c.settings.useVoxmap = 0;
    f.setQ({0.0f});
    const float* accumulator = field.model.forceAccumulator.get();
    // No tree is attached yet, so this evaluation visits all points. Running it first lets the
    // zero check below prove that it adds nothing to the accumulator.
    EXPECT_GT(c.evaluate().pointsInContact, 0);
    EXPECT_EQ(accumulator[0], 0.0f);
    // Attaching the tree switches the next evaluation to the traversal. The total can match the
    // full z force only if the contacts push proxy 0, the one that moves.
    c.attachTree(flatTree(16), 1000, 1.0);
    const ContactResult& traversed = c.evaluate();
    EXPECT_GT(traversed.pointsInContact, 0);
    // Each contact force d n (n = +z, d < 0) pulls proxy 0 down.
    EXPECT_NEAR(accumulator[0], traversed.force[2], 1e-5f);
    EXPECT_LT(accumulator[0], 0.0f);
}

}  // namespace
