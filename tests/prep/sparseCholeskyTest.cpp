// The factorised stiffness: solves, and matrices that have no Cholesky factor.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <vector>

#include "prep/sparseCholesky.h"

namespace {

Eigen::SparseMatrix<double> sparse(const Eigen::MatrixXd& dense) { return dense.sparseView(); }

// A 1D chain of springs anchored at one end: positive definite, with
// fill-in once reordered; solves against several right-hand sides, reusing
// the workspace.
TEST(SparseCholesky, SolvesAnAnchoredChainAgainstSeveralRightHandSides) {
    const int n = 40;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        A(i, i) = i + 1 < n ? 2.0 : 1.0;
        if (i + 1 < n) A(i, i + 1) = A(i + 1, i) = -1.0;
    }
    // A spring between the ends: a long-range link, so the order matters.
    A(0, n - 1) = A(n - 1, 0) = -0.25;
    A(0, 0) += 0.25, A(n - 1, n - 1) += 0.25;
    const SparseCholesky factor(sparse(A));
    ASSERT_TRUE(factor.ok());
    EXPECT_EQ(factor.size(), n);
    EXPECT_GE(factor.factorEntries(), 2 * n - 1);
    for (int k = 0; k < 3; ++k) {
        const Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(n, k, 3.0 * k + 1.0);
        const Eigen::VectorXd x = factor.solve(b);
        EXPECT_LT((A * x - b).norm(), 1e-10 * b.norm()) << "right-hand side " << k;
    }
}

// Only the upper triangle is read, as documented: a lower triangle that
// disagrees changes nothing.
TEST(SparseCholesky, ReadsTheUpperTriangle) {
    Eigen::MatrixXd A(2, 2);
    A << 4.0, 1.0, 99.0, 3.0;
    const SparseCholesky factor(sparse(A));
    ASSERT_TRUE(factor.ok());
    const Eigen::VectorXd x = factor.solve(Eigen::Vector2d(1.0, 2.0));
    Eigen::MatrixXd symmetric(2, 2);
    symmetric << 4.0, 1.0, 1.0, 3.0;
    EXPECT_LT((symmetric * x - Eigen::Vector2d(1.0, 2.0)).norm(), 1e-14);
}

TEST(SparseCholesky, MatricesThatAreNotPositiveDefiniteAreRefused) {
    struct Case {
        const char* name;
        std::vector<double> upper;  // a00, a01, a11
    };
    for (const Case& c : std::vector<Case>{{"singular", {1.0, 1.0, 1.0}},
                                          {"indefinite", {1.0, 2.0, 1.0}},
                                          {"negative pivot", {-1.0, 0.0, 1.0}},
                                          {"zero in the second pivot", {2.0, 0.0, 0.0}}}) {
        Eigen::MatrixXd A(2, 2);
        A << c.upper[0], c.upper[1], c.upper[1], c.upper[2];
        EXPECT_FALSE(SparseCholesky(sparse(A)).ok()) << c.name;
    }
}

}  // namespace
