#pragma once
// A sparse symmetric positive definite matrix factorised once and solved
// against many right-hand sides: the stiffness of an anchored object, which
// the eigen-solve and the modal derivatives solve with hundreds of times.
//
// Supernodal Cholesky (dense blocks through BLAS) after a nested-dissection
// order of the matrix's graph: on the meshes of a volume the factor has far
// less fill than after a minimum-degree order, and the blocks run at BLAS
// speed. The result depends on the matrix alone (no thread count, no timing).

#include <Eigen/Core>
#include <Eigen/SparseCore>
#include <memory>

class SparseCholesky {
public:
    // Factorises A, a symmetric matrix given with both triangles (the upper
    // one is read). ok() is false when A is not positive definite.
    explicit SparseCholesky(const Eigen::SparseMatrix<double>& A);
    ~SparseCholesky();
    SparseCholesky(const SparseCholesky&) = delete;
    SparseCholesky& operator=(const SparseCholesky&) = delete;

    bool ok() const;
    int size() const;
    // Entries of the factor, fill included: what its memory and each solve
    // cost.
    double factorEntries() const;

    // x = A^-1 b, both of size() doubles, with an ok() factor. The solve's
    // workspace is kept between calls, so one thread at a time.
    void solve(const double* b, double* x) const;
    Eigen::VectorXd solve(const Eigen::VectorXd& b) const;

private:
    struct Factor;
    std::unique_ptr<Factor> factor_;
};
