/*
 * Checks the product of the modal matrix with the reduced coordinates in two forms: a double one
 * and a float one with padded, aligned rows. The input matrix is stored by columns, one per mode,
 * with three rows per vertex. Most tests draw it at random from a fixed seed and compare
 * per-vertex results with whole-mesh results or with sums written out here. The last test concerns
 * the linked BLAS library instead.
 */
#include <cblas.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "reduced/modalMatrix.h"
#include "reduced/paddedModalMatrix.h"

namespace {

// A 16-byte aligned float vector of R entries, the padding zero.
struct AlignedVector {
    // Four spare floats leave room to move the start up to the next 16-byte boundary, at most
    // three floats away. An address 8 past a boundary moves by 8 bytes, two floats. data points
    // into storage, so storage must not be resized afterwards.
    explicit AlignedVector(int length) : storage(length + 4, 0.0f) {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        data = storage.data() + ((16 - address % 16) % 16) / sizeof(float);
    }
    std::vector<float> storage;
    float* data;
};

std::vector<float> randomMatrix(int rows, int cols, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> U(static_cast<std::size_t>(rows) * cols);
    for (float& x : U) x = uniform(rng);
    return U;
}

TEST(ModalMatrix, SmallExampleAssemblesInBothForms) {
    // The columns are (1, 2, 3) and (4, 5, 6), so q = (1, 1) gives (5, 7, 9). Reading the array by
    // rows would give (3, 7, 11).
    const double Ud[6] = {1, 2, 3, 4, 5, 6};
    const float Uf[6] = {1, 2, 3, 4, 5, 6};
    ModalMatrix modal(1, 2, Ud);
    const double q[2] = {1, 1};
    double u[3];
    modal.assemble(q, u);
    EXPECT_EQ(std::vector<double>(u, u + 3), (std::vector<double>{5, 7, 9}));

    // Starting from 1 instead of 0 shows that the displacement is added to the position, not
    // written over it.
    double x = 1, y = 1, z = 1;
    modal.addVertexDisplacement(0, q, x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), (std::vector<double>{6, 8, 10}));

    PaddedModalMatrix padded(1, 2, Uf);
    AlignedVector qf(4), out(4);
    qf.data[0] = qf.data[1] = 1;
    padded.assembleVertex(0, qf.data, out.data);
    EXPECT_EQ(std::vector<float>(out.data, out.data + 4), (std::vector<float>{5, 7, 9, 0}));
}

TEST(PaddedModalMatrix, RowLengthAlignmentAndPadding) {
    // The row length is r rounded up to a multiple of four, but never less than four, so even zero
    // modes have one block of lanes.
    for (auto [r, R] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{4, 4}, std::pair{5, 8}, std::pair{30, 32}}) {
        std::vector<float> U = randomMatrix(3 * 7, r, 1);
        PaddedModalMatrix padded(7, r, r ? U.data() : nullptr);
        EXPECT_EQ(padded.rowLength(), R);
        for (int i = 0; i < 21; ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(padded.row(i)) % 16, 0u);
            for (int j = 0; j < R; ++j) EXPECT_EQ(padded.row(i)[j], j < r ? U[j * 21 + i] : 0.0f);
        }
    }
}

// The vertex product accumulates lane k over modes k, k+4, ...; then adds
// lanes (0+2) and (1+3), then the halves. This is that order in scalars.
float laneOrderDot(const float* row, const float* q, int R) {
    float lane[4] = {0, 0, 0, 0};
    for (int j = 0; j < R; j += 4)
        for (int k = 0; k < 4; ++k) lane[k] += row[j + k] * q[j + k];
    return (lane[0] + lane[2]) + (lane[1] + lane[3]);
}

TEST(PaddedModalMatrix, VertexProductsAgreeWithWholeMeshProducts) {
    const int N = 13;
    for (int r : {0, 1, 4, 5, 30}) {
        std::vector<float> U = randomMatrix(3 * N, r, 7 + r);
        PaddedModalMatrix padded(N, r, r ? U.data() : nullptr);
        const int R = padded.rowLength();
        AlignedVector q(R), out(4);
        std::mt19937 rng(r);
        std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
        for (int j = 0; j < r; ++j) q.data[j] = uniform(rng);

        // The filler 99 must be overwritten, also for r = 0, where the displacement is zero.
        std::vector<float> u(3 * N, 99.0f);
        padded.assemble(q.data, u.data());
        // For r = 0 one entry is still copied, so qd is never empty; q has at least four entries
        // to copy from.
        std::vector<double> Ud(U.begin(), U.end()), qd(q.data, q.data + std::max(r, 1)), ud(3 * N);
        ModalMatrix modal(N, r, Ud.data());
        modal.assemble(qd.data(), ud.data());

        for (int v = 0; v < N; ++v) {
            padded.assembleVertex(v, q.data, out.data);
            EXPECT_EQ(out.data[3], 0.0f);
            for (int c = 0; c < 3; ++c) {
                // Float sums depend on the order of the additions, so exact equality holds only if
                // the product adds in the order of laneOrderDot. The whole-mesh products may add
                // in another order and get a tolerance.
                EXPECT_EQ(out.data[c], laneOrderDot(padded.row(3 * v + c), q.data, R)) << "r=" << r;
                EXPECT_NEAR(out.data[c], u[3 * v + c], 1e-4) << "r=" << r;
                EXPECT_NEAR(out.data[c], ud[3 * v + c], 1e-4) << "r=" << r;
            }
            // The norm bound: never below the vertex's Frobenius norm (so
            // |U_v q| <= it |q|), and not loose.
            double frobenius2 = 0.0, displacement2 = 0.0, q2 = 0.0;
            for (int c = 0; c < 3; ++c) {
                for (int j = 0; j < r; ++j) frobenius2 += double(U[j * 3 * N + 3 * v + c]) * U[j * 3 * N + 3 * v + c];
                displacement2 += ud[3 * v + c] * ud[3 * v + c];
            }
            for (int j = 0; j < r; ++j) q2 += double(q.data[j]) * q.data[j];
            // The exact comparison demands that rounding to float never takes the bound below the
            // norm. The next check leaves room for a few float steps above it, each about 1e-7
            // relative.
            EXPECT_GE(double(padded.vertexNormBound(v)), std::sqrt(frobenius2)) << "r=" << r;
            EXPECT_LE(double(padded.vertexNormBound(v)), std::sqrt(frobenius2) * (1 + 1e-6)) << "r=" << r;
            EXPECT_LE(std::sqrt(displacement2), padded.vertexNormBound(v) * std::sqrt(q2) + 1e-12) << "r=" << r;
            double x = 0, y = 0, z = 0;
            modal.addVertexDisplacement(v, qd.data(), x, y, z);
            EXPECT_DOUBLE_EQ(x, ud[3 * v]);
            EXPECT_DOUBLE_EQ(z, ud[3 * v + 2]);
        }

        std::vector<float> sum(u);
        padded.assembleAdd(q.data, sum.data());
        for (int i = 0; i < 3 * N; ++i) EXPECT_NEAR(sum[i], 2 * u[i], 1e-4);
    }
}

TEST(PaddedModalMatrix, ProjectedVertexForceIsTheTransposedProduct) {
    const int N = 4, r = 6;
    std::vector<float> U = randomMatrix(3 * N, r, 3);
    PaddedModalMatrix padded(N, r, U.data());
    AlignedVector qf(padded.rowLength());
    // A nonzero start shows that the projected force is added to what the vector already holds.
    qf.data[0] = 1.0f;
    const float f[3] = {0.5f, -2.0f, 1.25f};
    padded.projectVertexForce(2, f[0], f[1], f[2], qf.data);
    // Runs over the padded length, 8 for these 6 modes, so the last two entries are checked to
    // stay zero.
    for (int j = 0; j < padded.rowLength(); ++j) {
        float expected = (j == 0 ? 1.0f : 0.0f);
        if (j < r)
            for (int c = 0; c < 3; ++c) expected += f[c] * U[j * 3 * N + 3 * 2 + c];
        EXPECT_NEAR(qf.data[j], expected, 1e-6) << j;
    }
}

// openblas_get_parallel reports how the library was built, 0 meaning sequential, so a threaded
// build fails here even if it is set to use one thread.
TEST(Blas, RunsWithoutThreadsOfItsOwn) {
    // Only the sequential build guarantees that no BLAS thread competes with
    // the servo thread.
    EXPECT_EQ(openblas_get_parallel(), 0);
}

}  // namespace
