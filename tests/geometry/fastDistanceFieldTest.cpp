/*
 * Compares the fast single-precision distance lookup, and the masks and strides of the
 * power-of-two grid index, with results worked out another way. A test fills a DistanceGrid,
 * builds a FastDistanceField from it and checks distance() against a stored vertex value, a
 * hand-computed number or a double-precision trilinear sum. The data is chosen to reach a
 * particular case: interpolation inside the box, the shortcut for a cell whose first corner is far
 * away, or the estimate for points outside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <unistd.h>

#include "fieldFixtures.h"
#include "geometry/fastDistanceField.h"
#include "geometry/powerOfTwoGridIndex.h"

using namespace fieldFixtures;

namespace {

// Trilinear interpolation of the grid in double precision, from floor().
double referenceLookup(const DistanceGrid& g, const double p[3]) {
    int cell[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
        const double t = (p[a] - g.boxMin()[a]) / g.gridSpacing()[a];
        // On a maximum face t equals the resolution, which would name a cell past the end. With
        // resolution 4, t = 4 becomes cell 3 with fraction 1, so the sum reads vertex 4. There is
        // no lower clamp: callers must pass points inside the box.
        cell[a] = std::min(static_cast<int>(std::floor(t)), g.resolution() - 1);
        f[a] = t - cell[a];
    }
    double sum = 0.0;
    for (int c = 0; c < 8; ++c) {
        const int a = c & 1, b = (c >> 1) & 1, d = c >> 2;
        sum += (a ? f[0] : 1 - f[0]) * (b ? f[1] : 1 - f[1]) * (d ? f[2] : 1 - f[2]) *
               g.value(cell[0] + a, cell[1] + b, cell[2] + d);
    }
    return sum;
}

TEST(PowerOfTwoGridIndex, DerivesMaskShiftAndStrides) {
    struct Case {
        int n;
        int log2;
        std::uint32_t mask;
        int shift;
    };
    // A single-precision number stores 23 mantissa bits, and the mask covers the top log2(n) of
    // them. For n = 8 that is three bits, so the shift is 23 - 3 = 20 and the mask 7 << 20. At the
    // ends, n = 1 leaves no index bits and n = 2^23 no fraction bits.
    for (const Case& c : {Case{1, 0, 0u, 23}, Case{2, 1, 1u << 22, 22}, Case{8, 3, 7u << 20, 20},
                          Case{256, 8, 255u << 15, 15}, Case{1 << 23, 23, (1u << 23) - 1, 0}}) {
        PowerOfTwoGridIndex index(c.n, 2.0f);
        EXPECT_EQ(index.log2Resolution(), c.log2) << c.n;
        EXPECT_EQ(index.mantissaMask(), c.mask) << c.n;
        EXPECT_EQ(index.mantissaShift(), c.shift) << c.n;
        EXPECT_EQ(index.strideY(), c.n + 1);
        EXPECT_EQ(index.strideZ(), std::ptrdiff_t(c.n + 1) * (c.n + 1));
        EXPECT_EQ(index.cellsPerUnit(), c.n / 2.0f);
        EXPECT_EQ(index.cellSize(), 1.0f / (c.n / 2.0f));
    }
}

// The message goes to standard output; the death test reads standard error.
void buildIndexWithStdoutOnStderr(int resolution) {
    dup2(2, 1);
    PowerOfTwoGridIndex(resolution, 1.0f);
}

TEST(PowerOfTwoGridIndexDeathTest, RefusesOtherResolutions) {
    EXPECT_EXIT(buildIndexWithStdoutOnStderr(6), testing::ExitedWithCode(1), "^Error: resolution \\(6\\) is not a power of 2.\n$");
    EXPECT_EXIT(buildIndexWithStdoutOnStderr(0), testing::ExitedWithCode(1), "resolution \\(0\\)");
    // 2^24 is a power of two, but it needs 24 index bits, one more than the mantissa stores.
    EXPECT_EXIT(buildIndexWithStdoutOnStderr(1 << 24), testing::ExitedWithCode(1), "resolution \\(16777216\\)");
}

TEST(FastDistanceField, CopiesTheGridAndOutlivesIt) {
    auto grid = std::make_unique<DistanceGrid>();
    fillGrid(*grid, 4, {-2, -2, -2}, {2, 2, 2}, sphereDistance(1.5));
    const float expected = grid->value(2, 2, 2);
    const float boundary = grid->minimumBoundaryValue();
    FastDistanceField field(*grid);
    grid.reset();
    EXPECT_EQ(field.resolution(), 4);
    EXPECT_EQ(field.minBoundaryValue(), boundary);
    EXPECT_EQ(field.inverseExtent()[1], 0.25f);
    const float centre[3] = {0, 0, 0};
    EXPECT_EQ(field.distance(centre), expected);
}

TEST(FastDistanceField, ResolutionOneUsesTheWholeCoordinateAsFraction) {
    DistanceGrid grid;
    // Values small enough to stay under the far threshold (6 * cellSize = 24).
    grid.setField(1, {0, 0, 0}, {4, 4, 4}, {1, 2, 3, 4, 5, 6, 7, 8});
    FastDistanceField field(grid);
    // With a cell 4 wide, (1, 2, 3) has the fractions 0.25, 0.5 and 0.75. The corner values are 1
    // + i + 2j + 4k, so the result is 1 + 0.25 + 1 + 3 = 5.25.
    const double points[][3] = {{1, 2, 3}, {3.5, 0.25, 1}, {0, 0, 0}, {2, 2, 2}};
    for (const auto& p : points) {
        const float pf[3] = {float(p[0]), float(p[1]), float(p[2])};
        EXPECT_NEAR(field.distance(pf), referenceLookup(grid, p), 1e-5) << p[0] << " " << p[1] << " " << p[2];
    }
}

TEST(FastDistanceField, MatchesTrilinearInterpolationInsideTheBox) {
    DistanceGrid grid;
    const int n = 16;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(-0.3f, 0.3f);  // below 6 cells of 0.125
    std::vector<float> v((n + 1) * (n + 1) * (n + 1));
    for (float& x : v)
        x = near(random);
    grid.setField(n, {-1, 0, 2}, {1, 2, 4}, v);
    FastDistanceField field(grid);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int q = 0; q < 2000; ++q) {
        const double p[3] = {-1 + 2 * unit(random), 2 * unit(random), 2 + 2 * unit(random)};
        const float pf[3] = {float(p[0]), float(p[1]), float(p[2])};
        const double pd[3] = {pf[0], pf[1], pf[2]};
        ASSERT_NEAR(field.distance(pf), referenceLookup(grid, pd), 2e-5) << q;
    }
}

TEST(FastDistanceField, GridVertexReturnsItsValue) {
    DistanceGrid grid;
    fillGrid(grid, 8, {0, 0, 0}, {8, 8, 8}, [](double x, double y, double z) { return 0.1 * x - 0.2 * y + 0.3 * z; });
    FastDistanceField field(grid);
    // Unit cells make coordinates equal to indices, so the fractions are zero and the first corner
    // has the whole weight. That permits an exact comparison.
    for (auto [i, j, k] : {std::array{0, 0, 0}, std::array{3, 5, 1}, std::array{7, 0, 6}, std::array{2, 7, 7}}) {
        const float p[3] = {float(i), float(j), float(k)};
        EXPECT_EQ(field.distance(p), grid.value(i, j, k)) << i << j << k;
    }
}

// The single-value shortcut starts strictly above six cells.
TEST(FastDistanceField, FarThresholdIsSixCells) {
    const float cellSize = 0.5f;
    const float threshold = 6 * cellSize;
    for (float c000 : {threshold, std::nextafter(threshold, 10.0f)}) {
        DistanceGrid grid;
        std::vector<float> v(27, 0.0f);  // the other corners are smaller
        v[0] = c000;
        grid.setField(2, {0, 0, 0}, {1, 1, 1}, v);
        FastDistanceField field(grid);
        const float p[3] = {0.25f, 0.25f, 0.25f};  // the middle of cell (0,0,0)
        // Just above 3 the result is the corner value less a cell diagonal, about 3 - 1.732 * 0.5
        // = 2.134: a lower bound, since a distance changes by no more than the way travelled. At
        // exactly 3 the lookup interpolates, and the corner's weight of 1/8 gives 0.375.
        const float expected = c000 > threshold ? c000 - 1.7320509f * cellSize : c000 / 8;
        EXPECT_FLOAT_EQ(field.distance(p), expected) << c000;
    }
}

TEST(FastDistanceField, OutsideAddsTheDistanceToTheBoxToTheBoundaryMinimum) {
    DistanceGrid grid;
    fillGrid(grid, 4, {-2, -2, -2}, {2, 2, 2}, sphereDistance(1.0));
    FastDistanceField field(grid);
    const float m = field.minBoundaryValue();
    struct Case {
        float p[3];
        float expected;
    };
    // Overshoots combine as a Euclidean length: (5, 0, -6) is 3 beyond in x and 4 in z, hence 5.
    // Box corners count as inside and return their vertex value; treated as outside they would
    // give m.
    const Case cases[] = {
        {{5, 0, 0}, 3 + m},          {{0, -2.5f, 0}, 0.5f + m},   {{0, 0, 2.25f}, 0.25f + m},
        {{5, 0, -6}, 5 + m},         {{-5, 6, 1}, 5 + m},         {{2, 2, 2}, grid.value(4, 4, 4)},
        {{-2, -2, -2}, grid.value(0, 0, 0)},
    };
    // Interleave with inside queries: every query starts from zero.
    const float inside[3] = {0.1f, 0.2f, 0.3f};
    const float insideValue = field.distance(inside);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(field.distance(c.p), c.expected) << c.p[0] << " " << c.p[1] << " " << c.p[2];
        EXPECT_EQ(field.distance(inside), insideValue);
    }
}

// A point on a maximum face is in the last cell with fraction 1, never
// wrapped round to cell 0.
TEST(FastDistanceField, MaximumFaceClampsToTheLastCell) {
    DistanceGrid grid;
    const int n = 4;
    std::vector<float> v((n + 1) * (n + 1) * (n + 1));
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                v[i + 5 * (j + 5 * k)] = 0.01f * i + 0.1f * j + 0.7f * k - 1.0f;
    // The first corner of the last cell holds 0.03 + 0.3 + 2.1 - 1 = 1.43, under the far threshold
    // of 6 * 0.25 = 1.5, so the queries below interpolate.
    grid.setField(n, {-0.3, -0.3, -0.3}, {0.7, 0.7, 0.7}, v);
    FastDistanceField field(grid);
    const float hi = field.boxMax()[0];
    const float lo = field.boxMin()[0];
    EXPECT_EQ(field.distance(std::array{hi, hi, hi}.data()), grid.value(4, 4, 4));
    EXPECT_EQ(field.distance(std::array{hi, lo, lo}.data()), grid.value(4, 0, 0));
    EXPECT_EQ(field.distance(std::array{lo, hi, lo}.data()), grid.value(0, 4, 0));
    EXPECT_EQ(field.distance(std::array{lo, lo, hi}.data()), grid.value(0, 0, 4));
    const float mid = lo + 0.375f * (hi - lo);  // halfway into cell 1
    EXPECT_NEAR(field.distance(std::array{hi, mid, hi}.data()), 0.5 * (grid.value(4, 1, 4) + grid.value(4, 2, 4)), 1e-6);
}

TEST(FastDistanceField, NanStaysInsideTheGrid) {
    DistanceGrid grid;
    fillGrid(grid, 2, {0, 0, 0}, {1, 1, 1}, sphereDistance(0.5));
    FastDistanceField field(grid);
    const float p[3] = {std::nanf(""), 0.5f, 0.5f};
    // A NaN x must give the value on the maximum x face. A NaN result would fail here too, since
    // NaN equals nothing.
    EXPECT_EQ(field.distance(p), field.distance(std::array{1.0f, 0.5f, 0.5f}.data()));
}

}  // namespace
