#include "prep/reducedPolynomial.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "io/fileHandle.h"
#include "io/blockParallel.h"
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
    // One element's products, sized once: allocated per element they were
    // mapped and unmapped each time (hundreds of kilobytes at r = 30), and
    // the page faults cost a process that had freed nothing large before a
    // third of its time.
    Eigen::MatrixXd D, X, W, muTerms;
    RowMajor9 GmT;

    explicit BlockAccumulator(int r)
        : sums(r),
          chunkW(r * r, 9 * kChunk),
          chunkD(r * r, kChunk),
          D(r, r),
          X(r * r, 9),
          W(r * r, 9),
          muTerms(r * r, r),
          GmT(9, r) {}

    void flush() {
        if (chunkFill == 0) return;
        sums.Z.selfadjointView<Eigen::Lower>().rankUpdate(chunkW.leftCols(9 * chunkFill));
        sums.DD.selfadjointView<Eigen::Lower>().rankUpdate(chunkD.leftCols(chunkFill));
        chunkFill = 0;
    }

    void addElement(const RowMajor9& Gm, double V, double lambda, double mu) {
        const int r = sums.r;
        D.noalias() = Gm.transpose() * Gm;  // D_ab = G_a : G_b
        Eigen::VectorXd tr = Gm.row(0) + Gm.row(4) + Gm.row(8);
        for (int j = 0; j < r; ++j) {  // GmT: the transposed gradients
            Eigen::Matrix<double, 3, 3, Eigen::RowMajor> t = modeGradient(Gm, j).transpose();
            GmT.col(j) = Eigen::Map<Eigen::Matrix<double, 9, 1>>(t.data());
        }
        // Linear: S(sym G_m) : G_l.
        sums.linear += V * (lambda * tr * tr.transpose() + mu * (Gm + GmT).transpose() * Gm);

        // Quadratic and cubic need per pair (a, b) the products of gradients.
        for (int a = 0; a < r; ++a) {
            Eigen::Matrix3d Ga = modeGradient(Gm, a);
            for (int b = 0; b < r; ++b) {
                Eigen::Matrix3d Gb = modeGradient(Gm, b);
                storeRow(X, a * r + b, Ga.transpose() * Gb + Ga * Gb + Ga * Gb.transpose());
                storeRow(W, a * r + b, Ga * Gb.transpose());
            }
        }
        muTerms.noalias() = X * Gm;  // [(a,b), l]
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

std::vector<ProcessShare::Part> partsOf(Sums& sums) {
    std::vector<ProcessShare::Part> parts;
    for (Eigen::MatrixXd* m : {&sums.linear, &sums.quadratic, &sums.DD, &sums.Z})
        parts.push_back({m->data(), static_cast<std::size_t>(m->size()) * sizeof(double)});
    return parts;
}

// The sums over all elements. The threads take this process's blocks in
// turn; this thread joins each block's sums to the total in block order
// (on process 0, receiving the other processes' blocks in between; on the
// others, sending them), so the floating-point additions are the same
// whatever the number of threads and processes.
std::string sumElements(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material,
                        const Eigen::MatrixXd& U, int threads, const std::function<void(int, int)>& progress,
                        const ProcessShare& share, Sums& total) {
    const int r = static_cast<int>(U.cols());
    const int numTets = mesh.numTets();
    const int numBlocks = (numTets + kPolynomialBlock - 1) / kPolynomialBlock;
    const std::vector<int> own = share.ownBlocks(numBlocks);
    const int workers = blockWorkers(static_cast<int>(own.size()), threads);
    // Allocated here, so that a failed allocation is reported like any other.
    std::vector<BlockAccumulator> accumulators;
    accumulators.reserve(workers);
    for (int i = 0; i < workers; ++i) accumulators.emplace_back(r);
    std::optional<Sums> received;
    if (share.isMain() && share.size > 1) received.emplace(r);

    // readyBlock[w]: the block whose sums worker w holds for this thread, -1 when none.
    std::vector<int> readyBlock(workers, -1);
    bool stop = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread computing([&] {
        forEachBlock(static_cast<int>(own.size()), workers, [&](int i, int worker) {
            const int b = own[i];
            BlockAccumulator& acc = accumulators[worker];
            {
                std::lock_guard lock(mutex);
                if (stop) return;
            }
            acc.sums.setZero();
            const int end = std::min(numTets, (b + 1) * kPolynomialBlock);
            for (int t = b * kPolynomialBlock; t < end; ++t)
                acc.addElement(modeGradients(mesh, geometry, U, t), geometry.volumes[t], material.lambda(),
                               material.mu());
            acc.flush();
            std::unique_lock lock(mutex);
            readyBlock[worker] = b;
            changed.notify_all();
            changed.wait(lock, [&] { return readyBlock[worker] < 0 || stop; });
        });
    });
    std::string error;
    if (progress) progress(0, numTets);
    for (int b = 0; b < numBlocks && error.empty(); ++b) {
        if (share.mine(b)) {
            std::unique_lock lock(mutex);
            int worker = -1;
            changed.wait(lock, [&] {
                worker = static_cast<int>(std::find(readyBlock.begin(), readyBlock.end(), b) - readyBlock.begin());
                return worker < workers;
            });
            lock.unlock();  // the worker waits until its sums are taken
            if (share.isMain()) total.add(accumulators[worker].sums);
            else share.send(partsOf(accumulators[worker].sums));
            lock.lock();
            readyBlock[worker] = -1;
            changed.notify_all();
        } else if (share.isMain()) {
            error = share.receive(share.owner(b), partsOf(*received));
            if (error.empty()) total.add(*received);
        }
        if (progress && share.isMain()) progress(std::min(numTets, (b + 1) * kPolynomialBlock), numTets);
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    computing.join();
    return error;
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

std::string computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                     const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                     int threads, const std::function<void(int, int)>& progress,
                                     const ProcessShare& share, ReducedPolynomial& p) {
    const int r = static_cast<int>(U.cols());
    Sums acc(r);
    if (std::string e = sumElements(mesh, geometry, material, U, threads, progress, share, acc); !e.empty()) return e;
    if (!share.isMain()) return {};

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
    return {};
}

ReducedPolynomial computeReducedPolynomial(const TetMesh& mesh, const ElementGeometry& geometry,
                                          const ElasticMaterial& material, const Eigen::MatrixXd& U, double scale,
                                          int threads, const std::function<void(int, int)>& progress) {
    ReducedPolynomial p;
    computeReducedPolynomial(mesh, geometry, material, U, scale, threads, progress, ProcessShare{}, p);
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
