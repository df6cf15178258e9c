#include "prep/reducedPolynomial.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "io/fileHandle.h"
#include "prep/blockParallel.h"
#include "reduced/polynomialIndex.h"

namespace {
// Elements per rank update of the cubic accumulators: large enough for the
// matrix products to run at speed, small enough to stay in memory.
constexpr int kChunk = 128;

using RowMajor9 = Eigen::Matrix<double, 9, Eigen::Dynamic>;

// Column j: the displacement gradient of mode j in the element, row-major.
RowMajor9 modeGradients(const TetMesh& mesh, const ElementGeometry& geometry, const Eigen::MatrixXd& U, int t) {
    const int r = static_cast<int>(U.cols());
    RowMajor9 Gm(9, r);
    for (int j = 0; j < r; ++j) {
        Eigen::Matrix3d G = Eigen::Matrix3d::Zero();
        for (int a = 0; a < 4; ++a)
            G += U.block<3, 1>(3 * mesh.tets[t][a], j) * geometry.gradients[t].row(a);
        Eigen::Map<Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(Gm.col(j).data()) = G;
    }
    return Gm;
}

Eigen::Matrix3d modeGradient(const RowMajor9& Gm, int j) {
    return Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(Gm.col(j).data());
}

void storeRow(Eigen::MatrixXd& M, int row, const Eigen::Matrix3d& X) {
    Eigen::Matrix<double, 3, 3, Eigen::RowMajor> rowMajor = X;
    M.row(row) = Eigen::Map<const Eigen::Matrix<double, 1, 9>>(rowMajor.data());
}

// The sums over elements that the coefficients are read from.
struct Sums {
    int r;
    Eigen::MatrixXd linear;     // [l, m]
    Eigen::MatrixXd quadratic;  // [a r + b, l], before folding a <-> b
    Eigen::MatrixXd DD;         // [(a,b), (c,l)]: sum V lambda/2 D_ab D_cl, lower triangle
    Eigen::MatrixXd Z;          // [(a,c), (b,l)]: sum V mu (G_a G_c^T) : (G_b G_l^T), lower triangle

    explicit Sums(int r_)
        : r(r_),
          linear(Eigen::MatrixXd::Zero(r, r)),
          quadratic(Eigen::MatrixXd::Zero(r * r, r)),
          DD(Eigen::MatrixXd::Zero(r * r, r * r)),
          Z(Eigen::MatrixXd::Zero(r * r, r * r)) {}

    void add(const Sums& other) {
        linear += other.linear;
        quadratic += other.quadratic;
        DD += other.DD;
        Z += other.Z;
    }

    void setZero() {
        linear.setZero();
        quadratic.setZero();
        DD.setZero();
        Z.setZero();
    }

    // Unsymmetrised cubic coefficient of q_a q_b q_c in component l.
    double cubicTerm(int l, int a, int b, int c) const {
        auto sym = [](const Eigen::MatrixXd& M, int i, int j) { return i >= j ? M(i, j) : M(j, i); };
        return sym(DD, a * r + b, c * r + l) + sym(Z, a * r + c, b * r + l);
    }
};

// The sums of one block of elements, with the chunk buffers that feed the
// rank updates of the cubic sums.
struct BlockAccumulator {
    Sums sums;
    Eigen::MatrixXd chunkW, chunkD;
    int chunkFill = 0;

    explicit BlockAccumulator(int r) : sums(r), chunkW(r * r, 9 * kChunk), chunkD(r * r, kChunk) {}

    void flush() {
        if (chunkFill == 0) return;
        sums.Z.selfadjointView<Eigen::Lower>().rankUpdate(chunkW.leftCols(9 * chunkFill));
        sums.DD.selfadjointView<Eigen::Lower>().rankUpdate(chunkD.leftCols(chunkFill));
        chunkFill = 0;
    }

    void addElement(const RowMajor9& Gm, double V, double lambda, double mu) {
        const int r = sums.r;
        Eigen::MatrixXd D = Gm.transpose() * Gm;  // D_ab = G_a : G_b
        Eigen::VectorXd tr = Gm.row(0) + Gm.row(4) + Gm.row(8);
        RowMajor9 GmT(9, r);  // the transposed gradients
        for (int j = 0; j < r; ++j) {
            Eigen::Matrix<double, 3, 3, Eigen::RowMajor> t = modeGradient(Gm, j).transpose();
            GmT.col(j) = Eigen::Map<Eigen::Matrix<double, 9, 1>>(t.data());
        }
        // Linear: S(sym G_m) : G_l.
        sums.linear += V * (lambda * tr * tr.transpose() + mu * (Gm + GmT).transpose() * Gm);

        // Quadratic and cubic need per pair (a, b) the products of gradients.
        Eigen::MatrixXd X(r * r, 9), W(r * r, 9);
        for (int a = 0; a < r; ++a) {
            Eigen::Matrix3d Ga = modeGradient(Gm, a);
            for (int b = 0; b < r; ++b) {
                Eigen::Matrix3d Gb = modeGradient(Gm, b);
                storeRow(X, a * r + b, Ga.transpose() * Gb + Ga * Gb + Ga * Gb.transpose());
                storeRow(W, a * r + b, Ga * Gb.transpose());
            }
        }
        Eigen::MatrixXd muTerms = X * Gm;  // [(a,b), l]
        for (int a = 0; a < r; ++a)
            for (int b = 0; b < r; ++b)
                for (int l = 0; l < r; ++l)
                    sums.quadratic(a * r + b, l) += V * (0.5 * lambda * D(a, b) * tr(l) + lambda * tr(b) * D(a, l) +
                                                         mu * muTerms(a * r + b, l));

        chunkW.middleCols(9 * chunkFill, 9) = std::sqrt(V * mu) * W;
        chunkD.col(chunkFill) = std::sqrt(0.5 * V * lambda) * Eigen::Map<Eigen::VectorXd>(D.data(), r * r);
        if (++chunkFill == kChunk) flush();
    }
};

// The sums over all elements: the threads take the blocks in turn, and each
// block's sums join the total in block order, so the floating-point
// additions are the same whatever the number of threads.
Sums sumElements(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material,
                 const Eigen::MatrixXd& U, int threads, const std::function<void(int, int)>& progress) {
    const int r = static_cast<int>(U.cols());
    const int numTets = mesh.numTets();
    const int numBlocks = (numTets + kPolynomialBlock - 1) / kPolynomialBlock;
    const int workers = blockWorkers(numBlocks, threads);
    Sums total(r);
    // Allocated here, so that a failed allocation is reported like any other.
    std::vector<BlockAccumulator> accumulators;
    accumulators.reserve(workers);
    for (int i = 0; i < workers; ++i) accumulators.emplace_back(r);

    std::mutex mutex;
    std::condition_variable blockAdded;
    int nextToAdd = 0;
    if (progress) progress(0, numTets);
    forEachBlock(numBlocks, workers, [&](int b, int worker) {
        BlockAccumulator& acc = accumulators[worker];
        acc.sums.setZero();
        const int end = std::min(numTets, (b + 1) * kPolynomialBlock);
        for (int t = b * kPolynomialBlock; t < end; ++t)
            acc.addElement(modeGradients(mesh, geometry, U, t), geometry.volumes[t], material.lambda(), material.mu());
        acc.flush();
        std::unique_lock lock(mutex);
        blockAdded.wait(lock, [&] { return nextToAdd == b; });
        total.add(acc.sums);
        ++nextToAdd;
        if (progress) progress(end, numTets);
        blockAdded.notify_all();
    });
    return total;
}

// Coefficient of the monomial q_a q_b q_c (a <= b <= c): the unsymmetrised
// terms summed over the distinct orderings of (a, b, c).
double foldedCubic(const Sums& acc, int l, int a, int b, int c) {
    std::array<std::array<int, 3>, 6> orders{{{a, b, c}, {a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}}};
    std::sort(orders.begin(), orders.end());
    auto end = std::unique(orders.begin(), orders.end());
    double sum = 0.0;
    for (auto it = orders.begin(); it != end; ++it) sum += acc.cubicTerm(l, (*it)[0], (*it)[1], (*it)[2]);
    return sum;
}
}  // namespace

ReducedPolynomial computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                          const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                          int threads, const std::function<void(int, int)>& progress) {
    const int r = static_cast<int>(U.cols());
    const Sums acc = sumElements(mesh, geometry, material, U, threads, progress);

    ReducedPolynomial p;
    p.r = r;
    const int nQ = numPairs(r), nC = numTriples(r);
    p.linear.resize(static_cast<std::size_t>(r) * r);
    p.quadratic.resize(static_cast<std::size_t>(r) * nQ);
    p.cubic.resize(static_cast<std::size_t>(r) * nC);
    for (int l = 0; l < r; ++l) {
        for (int m = 0; m < r; ++m) p.linear[l * r + m] = scale * acc.linear(l, m);
        for (int a = 0; a < r; ++a)
            for (int b = a; b < r; ++b) {
                double q = acc.quadratic(a * r + b, l) + (a != b ? acc.quadratic(b * r + a, l) : 0.0);
                p.quadratic[static_cast<std::size_t>(l) * nQ + pairIndex(a, b, r)] = scale * q;
                for (int c = b; c < r; ++c)
                    p.cubic[static_cast<std::size_t>(l) * nC + tripleIndex(a, b, c, r)] =
                        scale * foldedCubic(acc, l, a, b, c);
            }
    }
    return p;
}

std::string writeCubicPolynomial(const char* path, const ReducedPolynomial& p) {
    FileHandle f(std::fopen(path, "wb"));
    if (!f) return std::string("cannot open ") + path + " for writing";
    const std::int32_t header[4] = {p.r, p.r, numPairs(p.r), numTriples(p.r)};
    bool ok = std::fwrite(header, sizeof header, 1, f.get()) == 1;
    for (const std::vector<double>* block : {&p.linear, &p.quadratic, &p.cubic})
        ok = ok && std::fwrite(block->data(), sizeof(double), block->size(), f.get()) == block->size();
    if (!ok || std::fflush(f.get()) != 0) return std::string("cannot write ") + path;
    return {};
}
