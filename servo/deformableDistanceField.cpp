/*
 * Measures the distance to a shape that deforms without rebuilding its distance field: a query
 * point is carried back to the rest shape through nearby proxies and the rest field is read there.
 * update() has to run before the tick's queries, because it sets the positions and inverse
 * gradients they use. deformableDistance() also leaves behind which proxy was nearest, and
 * projectForce() reads that, so a point's force must be projected before the next point is
 * queried. The projected forces gather in model for the integration step after contact.
 */
#include "servo/deformableDistanceField.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "reduced/paddedModalMatrix.h"
#include "servo/proxyWeights.h"

namespace {

constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// A gradient whose determinant is not above this has collapsed or turned
// inside out: its inverse would map far away or not at all.
constexpr float kSmallestDeterminant = 1e-6f;

}  // namespace

bool invert3x3(const float A[9], float inverse[9]) {
    // Cofactors of the first row; they give the determinant and serve again as the first column of
    // the inverse. For diag(2, 1, 1), c00 = 1 and det = 2, so out[0] = 0.5 and out[4] = 2 * 0.5 =
    // 1.
    const float c00 = A[4] * A[8] - A[5] * A[7];
    const float c01 = A[5] * A[6] - A[3] * A[8];
    const float c02 = A[3] * A[7] - A[4] * A[6];
    const float det = A[0] * c00 + A[1] * c01 + A[2] * c02;
    // Written as a negated comparison so that a NaN determinant is refused too.
    if (!(det > kSmallestDeterminant)) return false;
    const float s = 1.0f / det;
    const float out[9] = {c00 * s,
                          (A[2] * A[7] - A[1] * A[8]) * s,
                          (A[1] * A[5] - A[2] * A[4]) * s,
                          c01 * s,
                          (A[0] * A[8] - A[2] * A[6]) * s,
                          (A[2] * A[3] - A[0] * A[5]) * s,
                          c02 * s,
                          (A[1] * A[6] - A[0] * A[7]) * s,
                          (A[0] * A[4] - A[1] * A[3]) * s};
    // The result is checked in a local array before anything is written, so the caller's previous
    // inverse survives a failure.
    for (float v : out)
        if (!std::isfinite(v)) return false;
    std::copy(out, out + 9, inverse);
    return true;
}

DeformableDistanceField::DeformableDistanceField(const std::vector<const DistanceFieldDomain*>& domains,
                                                 int numModes, ReducedNewmarkSolver* integrator_)
    : integrator(integrator_) {
    model.allocate(numModes);
    for (const DistanceFieldDomain* d : domains) {
        DomainServo s;
        s.domain = d;
        s.field = std::make_unique<FastDistanceField>(*d->field());
        s.numProxies = d->numProxies();
        s.neighbours = d->neighbours();
        s.rankWeights = d->useRankWeights();
        const std::size_t P = static_cast<std::size_t>(s.numProxies);
        s.deformedPositions = allocateAlignedFloats(3 * P);
        s.gradients = allocateAlignedFloats(9 * P);
        s.inverseGradients.resize(9 * P);
        // update() may meet a singular gradient on its very first tick; the identity gives it an
        // inverse to keep.
        for (std::size_t j = 0; j < P; ++j) std::copy(kIdentity, kIdentity + 9, s.inverseGradients.begin() + 9 * j);
        s.neighbourDistances.resize(s.neighbours);
        s.weights.resize(s.neighbours);
        s.neighbourIndices.resize(s.neighbours);
        // Sized here so that the copy in update() only overwrites; entry i belongs to domains_[i].
        displayPositions_.emplace_back(3 * P, 0.0f);
        displayGradients_.emplace_back(9 * P, 0.0f);
        domains_.push_back(std::move(s));
    }
}

void DeformableDistanceField::update(bool enabled, std::mutex& displayMutex) {
    enabled_ = enabled;
    for (DomainServo& d : domains_) {
        const int P = d.numProxies;
        // Positions and gradients start again from the rest shape and the identity each tick
        // because the modes are added on top; otherwise the displacements would pile up from tick
        // to tick.
        std::copy(d.domain->restPositions(), d.domain->restPositions() + 3 * P, d.deformedPositions.get());
        for (int j = 0; j < P; ++j) std::copy(kIdentity, kIdentity + 9, d.gradients.get() + 9 * j);
        if (enabled) {
            d.domain->proxyModes().assembleAdd(model.qFloat.get(), d.deformedPositions.get());
            d.domain->gradientModes().assembleAdd(model.qFloat.get(), d.gradients.get());
        }
        // A singular gradient keeps the inverse it had.
        for (int j = 0; j < P; ++j) invert3x3(d.gradients.get() + 9 * j, d.inverseGradients.data() + 9 * j);
    }
    // Leaves before the lock, so the servo can wait for the display only while a copy is wanted.
    if (!displayRequested_.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(displayMutex);
    for (std::size_t i = 0; i < domains_.size(); ++i) {
        const DomainServo& d = domains_[i];
        std::copy(d.deformedPositions.get(), d.deformedPositions.get() + 3 * d.numProxies,
                  displayPositions_[i].begin());
        std::copy(d.gradients.get(), d.gradients.get() + 9 * d.numProxies, displayGradients_[i].begin());
    }
}

void DeformableDistanceField::copyForDisplay(std::mutex& displayMutex, std::vector<std::vector<float>>& positions,
                                             std::vector<std::vector<float>>& gradients) const {
    // The servo's copy waits while this is held. Before the first tick that copies, the caller
    // gets the constructor's zeros.
    std::lock_guard<std::mutex> lock(displayMutex);
    positions = displayPositions_;
    gradients = displayGradients_;
}

// best is a squared distance carried from domain to domain by the caller, so the nearest proxy is
// replaced only when this domain has a closer one. With 4 left by the first domain, a second whose
// closest proxy lies at 9 changes nothing.
float DeformableDistanceField::domainDistance(DomainServo& d, const float y[3], float& best) {
    const int K = d.neighbours, P = d.numProxies;
    const float* x = d.deformedPositions.get();
    float* e = d.neighbourDistances.data();
    int* index = d.neighbourIndices.data();
    int bestIndex = -1;
    if (K < P) {
        nearestProxies(x, P, K, y, e, index, best, bestIndex);
    } else {
        // When the neighbours are all the proxies there is nothing to select: index is the
        // identity, and on a tie the lower index stays nearest.
        for (int j = 0; j < P; ++j) {
            const float dx = y[0] - x[3 * j], dy = y[1] - x[3 * j + 1], dz = y[2] - x[3 * j + 2];
            e[j] = dx * dx + dy * dy + dz * dz;
            index[j] = j;
            if (e[j] < best) {
                best = e[j];
                bestIndex = j;
            }
        }
    }
    if (bestIndex >= 0) {
        // The index comes from d's address, so d must be an element of domains_ and not a copy.
        nearestDomain_ = static_cast<int>(&d - domains_.data());
        nearestVertex_ = bestIndex;
    }
    // The search works with squares to save roots; the weights take true distances.
    for (int i = 0; i < K; ++i) e[i] = std::sqrt(e[i]);
    proxyWeights(e, K, d.rankWeights, d.weights.data());

    const float* rest = d.domain->restPositions();
    float D = 0.0f;
    for (int i = 0; i < K; ++i) {
        // The farthest neighbour of rank weights has weight 0: no lookup.
        if (d.weights[i] == 0.0f) continue;
        const int j = index[i];
        const float* Finv = d.inverseGradients.data() + 9 * j;
        const float v[3] = {y[0] - x[3 * j], y[1] - x[3 * j + 1], y[2] - x[3 * j + 2]};
        float restPoint[3];
        // Applies rest_j + F_j^-1 (y - x_j). With F = diag(2, 1, 1), a proxy moved from (1, 0, 0)
        // to (2, 0, 0) and y = (3, 0, 0), v is (1, 0, 0) and the rest point (1.5, 0, 0).
        for (int a = 0; a < 3; ++a)
            restPoint[a] = rest[3 * j + a] + Finv[3 * a] * v[0] + Finv[3 * a + 1] * v[1] + Finv[3 * a + 2] * v[2];
        D += d.weights[i] * d.field->distance(restPoint);
    }
    return D;
}

float DeformableDistanceField::deformableDistance(const float y[3]) {
    // Forgets the previous query's proxy. If no proxy is found both stay -1, which makes
    // projectForce() do nothing.
    nearestDomain_ = nearestVertex_ = -1;
    float best = FLT_MAX, distance = FLT_MAX;
    // The nearest proxy and the smallest distance are chosen separately, so they may come from
    // different domains.
    for (DomainServo& d : domains_) distance = std::min(distance, domainDistance(d, y, best));
    return distance;
}

float DeformableDistanceField::restDistance(const float y[3]) const {
    float distance = FLT_MAX;
    // Leaves the remembered nearest proxy as it was: only deformableDistance() selects one.
    for (const DomainServo& d : domains_) distance = std::min(distance, d.field->distance(y));
    return distance;
}

void DeformableDistanceField::projectForce(const float R[9], const float f[3]) {
    if (nearestVertex_ < 0) return;
    float local[3];
    // Multiplies by the transpose of R, its inverse for a rotation. For a quarter turn about z, R
    // = (0, -1, 0, 1, 0, 0, 0, 0, 1), the scene force (0, 1, 0) becomes (1, 0, 0) in the object's
    // frame.
    for (int i = 0; i < 3; ++i) local[i] = R[i] * f[0] + R[3 + i] * f[1] + R[6 + i] * f[2];
    domains_[nearestDomain_].domain->proxyModes().projectVertexForce(nearestVertex_, local[0], local[1], local[2],
                                                                      model.forceAccumulator.get());
}
