#include "prep/modalAnalysis.h"

#include <Eigen/SparseCholesky>
#include <Spectra/MatOp/SparseSymMatProd.h>
#include <Spectra/SymGEigsShiftSolver.h>
#include <cmath>

namespace {
// y = (K - sigma M)^{-1} x by a sparse Cholesky factorisation: the
// shift-invert operator Spectra asks for. sigma stays below the smallest
// eigenvalue, so K - sigma M is positive definite.
class CholeskyShiftInvert {
public:
    using Scalar = double;
    CholeskyShiftInvert(const Eigen::SparseMatrix<double>& K, const Eigen::SparseMatrix<double>& M) : K_(K), M_(M) {}
    Eigen::Index rows() const { return K_.rows(); }
    Eigen::Index cols() const { return K_.cols(); }
    void set_shift(double sigma) {
        factor_.compute(K_ - sigma * M_);
        ok_ = factor_.info() == Eigen::Success;
    }
    void perform_op(const double* x, double* y) const {
        Eigen::Map<Eigen::VectorXd>(y, rows()) = factor_.solve(Eigen::Map<const Eigen::VectorXd>(x, cols()));
    }
    bool ok() const { return ok_; }

private:
    const Eigen::SparseMatrix<double>& K_;
    const Eigen::SparseMatrix<double>& M_;
    Eigen::SimplicialLLT<Eigen::SparseMatrix<double>> factor_;
    bool ok_ = false;
};

// Keeps the rows and columns of the free degrees of freedom.
Eigen::SparseMatrix<double> restrict(const Eigen::SparseMatrix<double>& A, const std::vector<int>& freeIndex, int n) {
    std::vector<Eigen::Triplet<double>> entries;
    for (int col = 0; col < A.outerSize(); ++col)
        for (Eigen::SparseMatrix<double>::InnerIterator it(A, col); it; ++it)
            if (freeIndex[it.row()] >= 0 && freeIndex[it.col()] >= 0)
                entries.emplace_back(freeIndex[it.row()], freeIndex[it.col()], it.value());
    Eigen::SparseMatrix<double> R(n, n);
    R.setFromTriplets(entries.begin(), entries.end());
    return R;
}
}  // namespace

Eigen::VectorXd Modes::frequencies() const {
    return eigenvalues.array().max(0.0).sqrt() / (2 * M_PI);
}

std::string computeModes(const Eigen::SparseMatrix<double>& K, const Eigen::VectorXd& lumpedMass,
                         const std::vector<bool>& fixed, int r, Modes& modes) {
    const int numDofs = static_cast<int>(K.rows());
    std::vector<int> freeIndex(numDofs, -1);
    int numFree = 0;
    for (int d = 0; d < numDofs; ++d)
        if (!fixed[d / 3]) freeIndex[d] = numFree++;
    if (numFree == 0) return "the shape leaves no free vertex";
    if (numFree < r + 2) return "the shape has too few free degrees of freedom for " + std::to_string(r) + " modes";
    if (numFree == numDofs) return "no vertex is fixed, so the object is not anchored";

    Eigen::SparseMatrix<double> Kf = restrict(K, freeIndex, numFree);
    Eigen::SparseMatrix<double> Mf(numFree, numFree);
    std::vector<Eigen::Triplet<double>> diagonal;
    for (int d = 0; d < numDofs; ++d)
        if (freeIndex[d] >= 0) diagonal.emplace_back(freeIndex[d], freeIndex[d], lumpedMass[d]);
    Mf.setFromTriplets(diagonal.begin(), diagonal.end());

    CholeskyShiftInvert op(Kf, Mf);
    Spectra::SparseSymMatProd<double> massOp(Mf);
    const int ncv = std::min(numFree, std::max(2 * r + 1, r + 20));
    Spectra::SymGEigsShiftSolver<CholeskyShiftInvert, Spectra::SparseSymMatProd<double>,
                                 Spectra::GEigsMode::ShiftInvert>
        solver(op, massOp, r, ncv, 0.0);
    if (!op.ok()) return "the stiffness matrix of the anchored object is singular";
    solver.init();
    solver.compute(Spectra::SortRule::LargestMagn, 1000, 1e-10, Spectra::SortRule::SmallestAlge);
    if (solver.info() != Spectra::CompInfo::Successful) return "the eigensolver did not converge";

    Eigen::MatrixXd vectors = solver.eigenvectors();  // M-orthonormal already
    modes.eigenvalues = solver.eigenvalues();
    modes.U = Eigen::MatrixXd::Zero(numDofs, r);
    for (int j = 0; j < r; ++j) {
        double scale = 1.0 / std::sqrt(vectors.col(j).dot(Mf * vectors.col(j)));
        for (int d = 0; d < numDofs; ++d)
            if (freeIndex[d] >= 0) modes.U(d, j) = scale * vectors(freeIndex[d], j);
    }
    return {};
}
