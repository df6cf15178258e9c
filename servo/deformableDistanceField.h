#pragma once
// The held object's deformable distance field as the servo runs it: per
// domain a servo copy of its rest-shape field and the proxies deformed by
// the field's reduced coordinates q2 every tick (positions, gradients and
// their inverses), the distance of a query point through its nearest
// proxies' local linearisations, the force that contact puts on the field
// at the nearest proxy, and the field's own reduced model. Everything is
// sized at construction; the tick allocates nothing.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/distanceFieldDomain.h"
#include "geometry/fastDistanceField.h"
#include "servo/alignedFloats.h"
#include "servo/reducedModelBuffers.h"

class ReducedNewmarkSolver;

// One domain's servo data. The loaded domain (rest proxies, Phi, Psi) is
// read-only; the rest is rewritten every tick by the servo.
struct DomainServo {
    const DistanceFieldDomain* domain;
    std::unique_ptr<FastDistanceField> field;  // the rest-shape field
    int numProxies;
    int neighbours;  // K
    bool rankWeights;
    AlignedFloats deformedPositions;  // 3P
    AlignedFloats gradients;          // 9P, row-major per proxy
    std::vector<float> inverseGradients;  // 9P; a singular gradient keeps the last invertible inverse
    std::vector<float> neighbourDistances, weights;  // K
    std::vector<int> neighbourIndices;               // K
};

class DeformableDistanceField {
public:
    // Builds the servo copy of every domain's field (the domains keep
    // theirs until the caller releases them) and sizes every buffer for
    // numModes modes. The domains and the integrator outlive this object.
    DeformableDistanceField(const std::vector<const DistanceFieldDomain*>& domains, int numModes,
                            ReducedNewmarkSolver* integrator);

    int numDomains() const { return static_cast<int>(domains_.size()); }
    const DomainServo& domain(int d) const { return domains_[d]; }
    // The first domain's field: the one the all-points evaluation reads
    // while the field is switched off.
    const FastDistanceField& firstField() const { return *domains_.front().field; }

    // --- Servo thread ---

    // Every tick before contact: reads the enable switch once for the tick,
    // deforms the proxies with q2 (rest shape while off) and inverts their
    // gradients. When the display asked, copies the proxies and gradients
    // under displayMutex, so a frame shows one tick's.
    void update(bool enabled, std::mutex& displayMutex);
    bool enabled() const { return enabled_; }

    // Distance of y (the held object's frame) with the field on: the
    // smallest over the domains of the blend of the neighbours' rest-field
    // distances at rest_i + F_i^-1 (y - x_i). Remembers the proxy nearest
    // to y for the force of the same point.
    float deformableDistance(const float y[3]);
    // With the field off: the smallest rest-field distance over the domains
    // (faces of a box count as inside).
    float restDistance(const float y[3]) const;
    // Adds the contact force f (scene frame) of the point last queried,
    // turned into the held object's frame by objectRotation (row-major),
    // to the field's reduced-force accumulator at its nearest proxy.
    void projectForce(const float objectRotation[9], const float f[3]);
    int nearestDomain() const { return nearestDomain_; }
    int nearestVertex() const { return nearestVertex_; }

    // --- Main thread ---

    // The display asks for the proxies (true while it draws them).
    void requestDisplayCopy(bool on) { displayRequested_.store(on, std::memory_order_relaxed); }
    // Every domain's proxies and gradients of the last tick that copied
    // them, in the held object's frame (3P and 9P floats per domain), under
    // one hold of displayMutex, so that all domains show the same tick.
    void copyForDisplay(std::mutex& displayMutex, std::vector<std::vector<float>>& positions,
                        std::vector<std::vector<float>>& gradients) const;

    // q2 and the reduced forces; q2 under modalMutex.
    ReducedModelBuffers model;
    std::atomic<float> compliance{1.0f};
    ReducedNewmarkSolver* const integrator;
    // What the field cost this tick: its update and its Newmark step, s.
    std::atomic<double> updateSeconds{0.0}, stepSeconds{0.0};

private:
    float domainDistance(DomainServo& d, const float y[3], float& best);

    std::vector<DomainServo> domains_;
    bool enabled_ = false;
    int nearestDomain_ = -1, nearestVertex_ = -1;
    std::atomic<bool> displayRequested_{false};
    std::vector<std::vector<float>> displayPositions_, displayGradients_;
};

// A^-1 of a row-major 3x3 matrix: the cofactors transposed over the
// determinant (expanded along the first row). False, with inverse
// untouched, when A is singular, inverted or too near either (determinant
// not above 1e-6) or the inverse would not be finite.
bool invert3x3(const float A[9], float inverse[9]);
