// The GPU renderer's texture sizes and where each vertex's data lands.

#include "graphics/gpuTextureLayout.h"

#include <gtest/gtest.h>

namespace {
TEST(GpuTextureLayout, VertexTextureIsTheSmallestSquareThatHoldsEveryVertex) {
    const int cases[][2] = {{100, 16}, {64, 8}, {1, 2}, {4, 2}, {5, 4}, {65, 16}, {40000, 256}};
    for (const auto& c : cases) EXPECT_EQ(vertexTextureSize(c[0]), c[1]) << "N = " << c[0];
}

TEST(GpuTextureLayout, UTextureDoublesWhenItsRowsCannotHoldEveryVertex) {
    struct Case {
        int r, N, SIZE, SIZEdivR;
    };
    const Case cases[] = {
        {10, 100, 64, 6},  // V = 32 holds 3 vertices a row, 96 < 100
        {4, 64, 16, 4},    // V = 16 holds 4 a row, exactly 64
        {1, 1, 2, 2},
        {30, 40000, 2048, 68},
        {30, 1, 32, 1},  // a row of V = 8 texels holds no vertex of 30 modes
    };
    for (const Case& c : cases) {
        const int SIZE = uTextureSize(c.r, c.N);
        EXPECT_EQ(SIZE, c.SIZE) << "r = " << c.r << ", N = " << c.N;
        EXPECT_EQ(SIZE / c.r, c.SIZEdivR);
        EXPECT_GE(static_cast<long long>(SIZE) * (SIZE / c.r), c.N);
    }
}

TEST(GpuTextureLayout, VertexTextureCoordinatesAreTexelCenters) {
    float s, t;
    vertexTextureCoordinate(5, 4, s, t);
    EXPECT_EQ(s, 0.375f);
    EXPECT_EQ(t, 0.375f);
    vertexTextureCoordinate(0, 2, s, t);
    EXPECT_EQ(s, 0.25f);
    EXPECT_EQ(t, 0.25f);
}

TEST(GpuTextureLayout, UTexelsHoldEachVertexsModesSideBySide) {
    // N = 3, r = 2: U(i, j) = 10 i + j + 1.
    const int N = 3, r = 2;
    std::vector<double> U(3 * N * r);
    for (int j = 0; j < r; ++j)
        for (int i = 0; i < 3 * N; ++i) U[j * 3 * N + i] = 10 * i + j + 1;
    const int SIZE = uTextureSize(r, N);  // V = 4, 2 vertices a row
    ASSERT_EQ(SIZE, 4);
    const std::vector<float> texels = uTextureTexels(U.data(), N, r, SIZE);
    const auto texel = [&](int row, int column) { return std::vector<float>(&texels[4 * (row * SIZE + column)], &texels[4 * (row * SIZE + column) + 4]); };
    EXPECT_EQ(texel(0, 0), (std::vector<float>{1, 11, 21, 1}));    // vertex 0, mode 0
    EXPECT_EQ(texel(0, 3), (std::vector<float>{32, 42, 52, 1}));   // vertex 1, mode 1
    EXPECT_EQ(texel(1, 1), (std::vector<float>{62, 72, 82, 1}));   // vertex 2, mode 1
    EXPECT_EQ(texel(1, 2), (std::vector<float>{0, 0, 0, 0}));      // unused
}
}  // namespace
