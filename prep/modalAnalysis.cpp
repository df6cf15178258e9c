/*
 * Finds the lowest vibration modes by dropping the rows and columns of fixed vertices, factorising
 * the remaining stiffness once, and letting Spectra iterate with that factor. freeDofIndex
 * supplies the map from full to reduced numbering; computeModes passes it to restrictToFree on the
 * way in and reads it again to spread the eigenvectors over all degrees of freedom on the way out.
 * The factor outlives the eigen-solve inside Modes. The result is written after the last check has
 * passed, so a failure leaves the caller's modes untouched.
 */
#include "prep/modalAnalysis.h"

#include <Spectra/MatOp/SparseSymMatProd.h>
#include <Spectra/SymGEigsShiftSolver.h>
#include <algorithm>
#include <cmath>

#include "io/progressBar.h"

namespace {
// y = K^{-1} x: the shift-invert operator Spectra asks for, with a shift of
// zero (the anchored object's stiffness is positive definite, so zero lies
// below its smallest eigenvalue and K itself is factorised).
//
// The solves are the eigen-solve's unit of work: the Lanczos process makes
// ncv of them, and each restart ncv - r more, so the bar expects ncv and
// extends by a restart's worth when the solver goes past.
class ShiftInvertAtZero {
public:
    using Scalar = double;
    ShiftInvertAtZero(const SparseCholesky& factor, int ncv, int r, ProgressBar* bar)
        : factor_(factor), expectedSolves_(ncv), solvesPerRestart_(std::max(1, ncv - r)), bar_(bar) {}
    Eigen::Index rows() const { return factor_.size(); }
    Eigen::Index cols() const { return factor_.size(); }
    void set_shift(double) {}  // always zero: see above
    void perform_op(const double* x, double* y) const {
        factor_.solve(x, y);
        // With r = 20 and ncv = 41 a restart counts 21 solves, so the 42nd solve raises the
        // expected total from 41 to 62 and the bar never shows more done than expected.
        if (++solves_ > expectedSolves_) expectedSolves_ += solvesPerRestart_;
        if (bar_) bar_->update(solves_, expectedSolves_);
    }
    long long solves() const { return solves_; }

private:
    const SparseCholesky& factor_;
    // perform_op is const, so the counters it advances have to be mutable.
    mutable long long solves_ = 0, expectedSolves_;
    long long solvesPerRestart_;
    ProgressBar* bar_;
};

}  // namespace

std::vector<int> freeDofIndex(const std::vector<bool>& fixed, int numDofs, int& numFree) {
    std::vector<int> freeIndex(numDofs, -1);
    numFree = 0;
    // Degrees of freedom 3v to 3v + 2 belong to vertex v. With vertex 0 fixed and vertex 1 free
    // the result is -1 -1 -1 0 1 2 and numFree is 3.
    for (int d = 0; d < numDofs; ++d)
        if (!fixed[d / 3]) freeIndex[d] = numFree++;
    return freeIndex;
}

Eigen::SparseMatrix<double> restrictToFree(const Eigen::SparseMatrix<double>& A, const std::vector<int>& freeIndex,
                                           int numFree) {
    std::vector<Eigen::Triplet<double>> entries;
    // Free indices grow with the full ones, so the reduced matrix keeps the order of A's rows and
    // columns, and its symmetry.
    for (int col = 0; col < A.outerSize(); ++col)
        for (Eigen::SparseMatrix<double>::InnerIterator it(A, col); it; ++it)
            if (freeIndex[it.row()] >= 0 && freeIndex[it.col()] >= 0)
                entries.emplace_back(freeIndex[it.row()], freeIndex[it.col()], it.value());
    Eigen::SparseMatrix<double> R(numFree, numFree);
    R.setFromTriplets(entries.begin(), entries.end());
    return R;
}

Eigen::VectorXd Modes::frequencies() const {
    // An eigenvalue that rounding pushed slightly below zero counts as zero instead of giving NaN.
    // An eigenvalue of about 3948 is (2 pi 10)^2, hence 10 Hz.
    return eigenvalues.array().max(0.0).sqrt() / (2 * M_PI);
}

std::string computeModes(const Eigen::SparseMatrix<double>& K, const Eigen::VectorXd& lumpedMass,
                         const std::vector<bool>& fixed, int r, Modes& modes, ProgressBar* bar) {
    const int numDofs = static_cast<int>(K.rows());
    int numFree = 0;
    const std::vector<int> freeIndex = freeDofIndex(fixed, numDofs, numFree);
    if (numFree == 0) return "the shape leaves no free vertex";
    // Spectra needs r below the matrix size and ncv above r; this margin leaves room for both.
    if (numFree < r + 2) return "the shape has too few free degrees of freedom for " + std::to_string(r) + " modes";
    // Without a fixed vertex the rigid motions have zero stiffness, and K could not be factorised
    // at a shift of zero.
    if (numFree == numDofs) return "no vertex is fixed, so the object is not anchored";

    Eigen::SparseMatrix<double> Kf = restrictToFree(K, freeIndex, numFree);
    // The restricted mass stays diagonal. lumpedMass is read per degree of freedom, so it holds
    // three entries for a vertex.
    Eigen::SparseMatrix<double> Mf(numFree, numFree);
    std::vector<Eigen::Triplet<double>> diagonal;
    for (int d = 0; d < numDofs; ++d)
        if (freeIndex[d] >= 0) diagonal.emplace_back(freeIndex[d], freeIndex[d], lumpedMass[d]);
    Mf.setFromTriplets(diagonal.begin(), diagonal.end());

    if (bar) bar->phase("factorisation"), bar->update(0, 1);
    auto factor = std::make_shared<const SparseCholesky>(Kf);
    if (!factor->ok()) return "the stiffness matrix of the anchored object is singular";
    Kf = {};  // the factor holds what the solves need
    // The size of the Lanczos basis: r = 20 gives max(41, 40) = 41 and r = 5 gives 25, cut to 12
    // if just 12 degrees of freedom are free.
    const int ncv = std::min(numFree, std::max(2 * r + 1, r + 20));
    if (bar) bar->update(1, 1), bar->phase("eigen-solve"), bar->update(0, ncv);

    Spectra::SparseSymMatProd<double> massOp(Mf);
    ShiftInvertAtZero op(*factor, ncv, r, bar);
    Spectra::SymGEigsShiftSolver<ShiftInvertAtZero, Spectra::SparseSymMatProd<double>,
                                 Spectra::GEigsMode::ShiftInvert>
        solver(op, massOp, r, ncv, 0.0);
    solver.init();
    // The first rule looks at the inverted values 1 / lambda, whose largest belong to the smallest
    // lambda: 4 and 25 become 0.25 and 0.04. The last rule sorts the eigenvalues themselves, in
    // ascending order.
    solver.compute(Spectra::SortRule::LargestMagn, 1000, 1e-10, Spectra::SortRule::SmallestAlge);
    if (solver.info() != Spectra::CompInfo::Successful) return "the eigensolver did not converge";
    if (bar) bar->update(op.solves(), op.solves());

    Eigen::MatrixXd vectors = solver.eigenvectors();  // M-orthonormal already
    modes.eigenvalues = solver.eigenvalues();
    // Rows at fixed vertices are not written below and keep this zero.
    modes.U = Eigen::MatrixXd::Zero(numDofs, r);
    for (int j = 0; j < r; ++j) {
        double scale = 1.0 / std::sqrt(vectors.col(j).dot(Mf * vectors.col(j)));
        for (int d = 0; d < numDofs; ++d)
            if (freeIndex[d] >= 0) modes.U(d, j) = scale * vectors(freeIndex[d], j);
    }
    // This hands over the pointer, not the factor itself, so the reference inside op stays valid.
    modes.stiffnessFactor = std::move(factor);
    modes.solves = op.solves();
    return {};
}
