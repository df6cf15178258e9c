#include "prep/sparseCholesky.h"

#include <cholmod.h>

#include <cstring>
#include <new>

struct SparseCholesky::Factor {
    cholmod_common common;
    cholmod_factor* L = nullptr;
    bool ok = false;
    int n = 0;
    // The solve's result and workspace, allocated by the first solve and
    // reused by the next ones.
    cholmod_dense *x = nullptr, *y = nullptr, *e = nullptr;

    Factor() {
        cholmod_l_start(&common);
        common.print = 0;  // failures are reported by ok(), not printed
        common.supernodal = CHOLMOD_SUPERNODAL;
        common.nmethods = 1;
        common.method[0].ordering = CHOLMOD_METIS;
        common.postorder = 1;
    }
    ~Factor() {
        cholmod_l_free_dense(&x, &common);
        cholmod_l_free_dense(&y, &common);
        cholmod_l_free_dense(&e, &common);
        cholmod_l_free_factor(&L, &common);
        cholmod_l_finish(&common);
    }
};

namespace {
// A column of doubles seen as a dense matrix, without a copy.
cholmod_dense denseView(const double* values, int n) {
    cholmod_dense d{};
    d.nrow = d.d = d.nzmax = static_cast<std::size_t>(n);
    d.ncol = 1;
    d.x = const_cast<double*>(values);
    d.xtype = CHOLMOD_REAL;
    d.dtype = CHOLMOD_DOUBLE;
    return d;
}
}  // namespace

SparseCholesky::SparseCholesky(const Eigen::SparseMatrix<double>& A) : factor_(std::make_unique<Factor>()) {
    Factor& f = *factor_;
    f.n = static_cast<int>(A.rows());
    Eigen::SparseMatrix<double, Eigen::ColMajor, SuiteSparse_long> upper = A.triangularView<Eigen::Upper>();
    upper.makeCompressed();
    cholmod_sparse view{};
    view.nrow = view.ncol = static_cast<std::size_t>(f.n);
    view.nzmax = static_cast<std::size_t>(upper.nonZeros());
    view.p = upper.outerIndexPtr();
    view.i = upper.innerIndexPtr();
    view.x = upper.valuePtr();
    view.stype = 1;  // symmetric, upper triangle stored
    view.itype = CHOLMOD_LONG;
    view.xtype = CHOLMOD_REAL;
    view.dtype = CHOLMOD_DOUBLE;
    view.sorted = 1;
    view.packed = 1;
    f.L = cholmod_l_analyze(&view, &f.common);
    if (!f.L) return;
    // A matrix that is not positive definite stops the factorisation at its
    // first bad pivot with a warning status; only a complete factor is ok.
    f.ok = cholmod_l_factorize(&view, f.L, &f.common) && f.common.status == CHOLMOD_OK &&
           f.L->minor == static_cast<std::size_t>(f.n);
}

SparseCholesky::~SparseCholesky() = default;

bool SparseCholesky::ok() const { return factor_->ok; }

int SparseCholesky::size() const { return factor_->n; }

double SparseCholesky::factorEntries() const {
    const Factor& f = *factor_;
    if (!f.L) return 0.0;
    return f.L->is_super ? static_cast<double>(f.L->xsize) : static_cast<double>(f.L->nzmax);
}

void SparseCholesky::solve(const double* b, double* x) const {
    Factor& f = *factor_;
    cholmod_dense rhs = denseView(b, f.n);
    // With a complete factor, only memory for the workspace can be missing.
    if (!cholmod_l_solve2(CHOLMOD_A, f.L, &rhs, nullptr, &f.x, nullptr, &f.y, &f.e, &f.common)) throw std::bad_alloc();
    std::memcpy(x, f.x->x, sizeof(double) * static_cast<std::size_t>(f.n));
}

Eigen::VectorXd SparseCholesky::solve(const Eigen::VectorXd& b) const {
    Eigen::VectorXd x(b.size());
    solve(b.data(), x.data());
    return x;
}
