#include "prep/modalAnalysis.h"

#include <Eigen/SparseCholesky>
#include <Spectra/MatOp/SparseSymMatProd.h>
#include <Spectra/SymGEigsShiftSolver.h>
#include <algorithm>
#include <cmath>

#include "io/progressBar.h"

namespace {
// y = (K - sigma M)^{-1} x by a sparse Cholesky factorisation: the
// shift-invert operator Spectra asks for. sigma stays below the smallest
// eigenvalue, so K - sigma M is positive definite.
//
// The solves are the eigen-solve's unit of work: the Lanczos process makes
// ncv of them, and each restart ncv - r more, so the bar expects ncv and
// extends by a restart's worth when the solver goes past.
class CholeskyShiftInvert {
public:
    using Scalar = double;
    CholeskyShiftInvert(const Eigen::SparseMatrix<double>& K, const Eigen::SparseMatrix<double>& M, int ncv, int r,
                        ProgressBar* bar)
        : K_(K), M_(M), expectedSolves_(ncv), solvesPerRestart_(std::max(1, ncv - r)), bar_(bar) {}
    Eigen::Index rows() const { return K_.rows(); }
    Eigen::Index cols() const { return K_.cols(); }
    void set_shift(double sigma) {
        if (bar_) bar_->phase("factorisation"), bar_->update(0, 1);
        factor_.compute(K_ - sigma * M_);
        ok_ = factor_.info() == Eigen::Success;
        if (bar_) bar_->update(1, 1), bar_->phase("eigen-solve"), bar_->update(0, expectedSolves_);
    }
    void perform_op(const double* x, double* y) const {
        Eigen::Map<Eigen::VectorXd>(y, rows()) = factor_.solve(Eigen::Map<const Eigen::VectorXd>(x, cols()));
        if (++solves_ > expectedSolves_) expectedSolves_ += solvesPerRestart_;
        if (bar_) bar_->update(solves_, expectedSolves_);
    }
    bool ok() const { return ok_; }
    long long solves() const { return solves_; }

private:
    const Eigen::SparseMatrix<double>& K_;
    const Eigen::SparseMatrix<double>& M_;
    Eigen::SimplicialLLT<Eigen::SparseMatrix<double>> factor_;
    bool ok_ = false;
    mutable long long solves_ = 0, expectedSolves_;
    long long solvesPerRestart_;
    ProgressBar* bar_;
};

}  // namespace

std::vector<int> freeDofIndex(const std::vector<bool>& fixed, int numDofs, int& numFree) {
    std::vector<int> freeIndex(numDofs, -1);
    numFree = 0;
    for (int d = 0; d < numDofs; ++d)
        if (!fixed[d / 3]) freeIndex[d] = numFree++;
    return freeIndex;
}

Eigen::SparseMatrix<double> restrictToFree(const Eigen::SparseMatrix<double>& A, const std::vector<int>& freeIndex,
                                           int numFree) {
    std::vector<Eigen::Triplet<double>> entries;
    for (int col = 0; col < A.outerSize(); ++col)
        for (Eigen::SparseMatrix<double>::InnerIterator it(A, col); it; ++it)
            if (freeIndex[it.row()] >= 0 && freeIndex[it.col()] >= 0)
                entries.emplace_back(freeIndex[it.row()], freeIndex[it.col()], it.value());
    Eigen::SparseMatrix<double> R(numFree, numFree);
    R.setFromTriplets(entries.begin(), entries.end());
    return R;
}

Eigen::VectorXd Modes::frequencies() const {
    return eigenvalues.array().max(0.0).sqrt() / (2 * M_PI);
}

std::string computeModes(const Eigen::SparseMatrix<double>& K, const Eigen::VectorXd& lumpedMass,
                         const std::vector<bool>& fixed, int r, Modes& modes, ProgressBar* bar) {
    const int numDofs = static_cast<int>(K.rows());
    int numFree = 0;
    const std::vector<int> freeIndex = freeDofIndex(fixed, numDofs, numFree);
    if (numFree == 0) return "the shape leaves no free vertex";
    if (numFree < r + 2) return "the shape has too few free degrees of freedom for " + std::to_string(r) + " modes";
    if (numFree == numDofs) return "no vertex is fixed, so the object is not anchored";

    Eigen::SparseMatrix<double> Kf = restrictToFree(K, freeIndex, numFree);
    Eigen::SparseMatrix<double> Mf(numFree, numFree);
    std::vector<Eigen::Triplet<double>> diagonal;
    for (int d = 0; d < numDofs; ++d)
        if (freeIndex[d] >= 0) diagonal.emplace_back(freeIndex[d], freeIndex[d], lumpedMass[d]);
    Mf.setFromTriplets(diagonal.begin(), diagonal.end());

    Spectra::SparseSymMatProd<double> massOp(Mf);
    const int ncv = std::min(numFree, std::max(2 * r + 1, r + 20));
    CholeskyShiftInvert op(Kf, Mf, ncv, r, bar);
    Spectra::SymGEigsShiftSolver<CholeskyShiftInvert, Spectra::SparseSymMatProd<double>,
                                 Spectra::GEigsMode::ShiftInvert>
        solver(op, massOp, r, ncv, 0.0);
    if (!op.ok()) return "the stiffness matrix of the anchored object is singular";
    solver.init();
    solver.compute(Spectra::SortRule::LargestMagn, 1000, 1e-10, Spectra::SortRule::SmallestAlge);
    if (solver.info() != Spectra::CompInfo::Successful) return "the eigensolver did not converge";
    if (bar) bar->update(op.solves(), op.solves());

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
