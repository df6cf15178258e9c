#include "reduced/cubicPolynomialForces.h"

#include "io/bytesRemaining.h"
#include "io/fatalErrors.h"
#include "io/regularFile.h"
#include "reduced/polynomialIndex.h"

#include <cblas.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* kReadError = "Error: couldn't read from input cubic polynomial file.";

// Beyond this the stiffness polynomial alone would need more than 16 GB.
constexpr int kMaxModes = 300;

[[noreturn]] void failRead(std::FILE* file) {
    if (file) std::fclose(file);
    exitWithMessage(kReadError);
}

// A coefficient that is not finite would make every force it touches
// meaningless: the file is refused, naming the block and the place.
std::vector<double> readBlock(std::FILE* file, std::size_t count, const char* path, const char* blockName) {
    std::vector<double> block(count);
    if (std::fread(block.data(), sizeof(double), count, file) != count) failRead(file);
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(block[i])) {
            std::printf("Error: cubic polynomial file %s holds a %s coefficient that is not finite (entry %zu).\n",
                        path, blockName, i);
            failRead(file);
        }
    return block;
}

}  // namespace

CubicPolynomialForces::CubicPolynomialForces(int r, std::vector<double> linear,
                                             std::vector<double> quadratic,
                                             std::vector<double> cubic)
    : r_(r), nQ_(numPairs(r)), nC_(numTriples(r)), linear_(std::move(linear)),
      quadratic_(std::move(quadratic)), cubic_(std::move(cubic)) {
    const std::size_t rows = r_ < 1 || r_ > kMaxModes ? 0 : r_;
    if (rows == 0 || linear_.size() != rows * r_ || quadratic_.size() != rows * nQ_ ||
        cubic_.size() != rows * nC_)
        exitWithMessage("Error: cubic polynomial coefficients do not match r.");
    pairProducts_.resize(nQ_);
}

CubicPolynomialForces CubicPolynomialForces::load(const char* path) {
    if (refusedAsNotRegular(path)) failRead(nullptr);
    std::FILE* file = std::fopen(path, "rb");
    if (!file) failRead(nullptr);
    std::int32_t header[4];
    if (std::fread(header, sizeof header[0], 4, file) != 4) failRead(file);
    const int r = header[0], nL = header[1], nQ = header[2], nC = header[3];
    // The evaluation walks the blocks with the counts r implies, so counts
    // that disagree would read past the coefficients.
    if (r < 1 || r > kMaxModes || nL != r || nQ != numPairs(r) || nC != numTriples(r))
        failRead(file);
    const std::int64_t needed = std::int64_t{8} * r * (std::int64_t{nL} + nQ + nC);
    if (bytesRemaining(file) < needed) failRead(file);
    std::vector<double> linear = readBlock(file, std::size_t(r) * nL, path, "linear");
    std::vector<double> quadratic = readBlock(file, std::size_t(r) * nQ, path, "quadratic");
    std::vector<double> cubic = readBlock(file, std::size_t(r) * nC, path, "cubic");
    std::fclose(file);
    return CubicPolynomialForces(r, std::move(linear), std::move(quadratic), std::move(cubic));
}

void CubicPolynomialForces::evaluate(const double* q, double* f) {
    cblas_dgemv(CblasColMajor, CblasTrans, r_, r_, 1.0, linear_.data(), r_, q, 1, 0.0, f, 1);
    double* s = pairProducts_.data();
    computePairProducts(r_, q, s);
    cblas_dgemv(CblasColMajor, CblasTrans, nQ_, r_, 1.0, quadratic_.data(), nQ_, s, 1, 1.0, f, 1);
    // One product per leading index a: q_a times the run of triples (a, b, c)
    // against the pairs (b, c) with b >= a, which are the tail of s.
    const double* block = cubic_.data();
    for (int a = 0; a < r_; a++) {
        const int run = numPairs(r_ - a);
        cblas_dgemv(CblasColMajor, CblasTrans, run, r_, q[a], block, nC_, s, 1, 1.0, f, 1);
        block += run;
        s += r_ - a;
    }
}
