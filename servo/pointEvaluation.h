#pragma once
// One point of the point shell against the manipulated object: its deformed
// position, its distance and, in contact, its share of the wrench, the
// stiffness and the reduced forces. Both contact paths run it per point, so
// it is inline and reads the switches once per tick, at construction.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/unitCoordinateBits.h"
#include "reduced/alignedRows.h"
#include "servo/contactResult.h"
#include "servo/contactScene.h"
#include "servo/contactSettings.h"
#include "servo/deformableDistanceField.h"
#include "servo/pointNormal.h"
#include "servo/reducedModelBuffers.h"

// Which points count as inside the field's box: the all-points path wants
// them strictly inside (a point on a face reads the smallest boundary
// value), the traversal counts the faces as inside and adds the distance to
// the box outside it.
enum class BoxRule { kStrictlyInside, kFacesInside };

class PointEvaluator {
public:
    PointEvaluator(const ContactScene& scene, const ContactSettings& settings, const float objectRotation[9],
                   const float objectPosition[3], ReducedModelBuffers& reduced, ContactResult& result)
        : scene_(scene),
          field_(*scene.field),
          voxmap_(settings.useVoxmap.load(std::memory_order_relaxed) ? scene.voxmap : nullptr),
          normals_(settings.useNormals.load(std::memory_order_relaxed) ? scene.normals : nullptr),
          correction_(settings.normalCorrection.load(std::memory_order_relaxed) ? scene.normalCorrection : nullptr),
          qFloat_(reduced.qFloat.get()),
          rowLength_(scene.modes->rowLength()),
          accumulator_(reduced.forceAccumulator.get()),
          deformableField_(scene.deformableField),
          result_(result) {
        std::copy(objectRotation, objectRotation + 9, rotation_);
        std::copy(objectPosition, objectPosition + 3, position_);
        for (int a = 0; a < 3; ++a)
            boxScale_ += std::max(std::fabs(field_.boxMin()[a]), std::fabs(field_.boxMax()[a]));
    }

    // A point placed for this tick: deformed position in the scene and in
    // the object's frame.
    struct Placed {
        alignas(16) float x[4];
        float y[3];
        int point;
        const float* rows;  // its modal rows, for the reduced force
    };

    // Point p from its three modal rows and rest position (wherever they are
    // stored): x = rest + U_p q, y = R^T (x - objectPosition).
    void place(int p, const float* rows, const float* rest, Placed& out) const {
        assembleThreeRows(rows, rowLength_, qFloat_, out.x);
        for (int a = 0; a < 3; ++a) out.x[a] += rest[a];
        toObjectFrame(out.x, out.y);
        out.point = p;
        out.rows = rows;
    }

    // Starts fetching the field values the distance of a placed point will
    // read, and for a point inside the box, near the object, its normal.
    void prefetch(const Placed& placed) const {
        if (!insideBox<BoxRule::kFacesInside>(placed.y)) return;
        if (normals_ != nullptr) __builtin_prefetch(normals_ + 3 * placed.point);
        if (voxmap_ != nullptr) return;
        float u[3];
        field_.normalize(placed.y, u);
        field_.index().prefetch(u);
    }

    template <BoxRule kRule>
    float distance(const Placed& placed) {
        normalPoint_ = -1;
        const float d = fieldDistance<kRule>(placed.point, placed.y);
        result_.pointLookups += 1;
        result_.minDistance = std::min(result_.minDistance, d);
        return d;
    }

    // Point p, its rows and rest position read from the scene.
    template <BoxRule kRule>
    float evaluate(int p, Placed& placed) {
        place(p, scene_.modes->row(3 * p), scene_.restPositions + 3 * p, placed);
        return distance<kRule>(placed);
    }

    // Whether a point at rest position `rest` stays outside the field's box
    // by a clear margin however far its displacement (at most `reach`)
    // takes it: then the all-points rule gives it the smallest boundary
    // value without its modal rows. Never with a deformable distance field
    // (its distances are not the box's) or a box whose boundary value is a
    // contact.
    bool staysOutsideBox(const float rest[3], float reach) const {
        if (deformableField_ != nullptr || !(field_.minBoundaryValue() >= 0.0f)) return false;
        float y[3];
        toObjectFrame(rest, y);
        // Rounding in y and in the placed point's own arithmetic: far below
        // this share of the coordinates' size.
        const float margin = reach * 1.001f + 1e-5f * (std::fabs(rest[0]) + std::fabs(rest[1]) + std::fabs(rest[2]) +
                                                       std::fabs(position_[0]) + std::fabs(position_[1]) +
                                                       std::fabs(position_[2]) + boxScale_);
        const float* lo = field_.boxMin();
        const float* hi = field_.boxMax();
        for (int a = 0; a < 3; ++a)
            if (y[a] < lo[a] - margin || y[a] > hi[a] + margin) return true;
        return false;
    }

    // Counts a point that staysOutsideBox as evaluated.
    void countOutsidePoint() {
        result_.pointLookups += 1;
        result_.minDistance = std::min(result_.minDistance, field_.minBoundaryValue());
    }

    // The traversal's contacts push the deformable distance field too (the
    // all-points evaluation leaves it untouched).
    void pushDeformableField() {
        pushField_ = deformableField_ != nullptr && deformableField_->enabled();
    }

    // The contact of a placed point at distance d < 0.
    void addContact(const Placed& placed, float d) {
        const float* n = normal(placed.point);
        const float f[3] = {d * n[0], d * n[1], d * n[2]};
        const float r[3] = {placed.x[0] - position_[0], placed.x[1] - position_[1], placed.x[2] - position_[2]};
        result_.pointsInContact += 1;
        float rf[3], rn[3];
        cross(r, f, rf);
        cross(r, n, rn);
        for (int a = 0; a < 3; ++a) {
            result_.force[a] += f[a];
            result_.torque[a] += rf[a];
        }
        projectThreeRows(placed.rows, rowLength_, -f[0], -f[1], -f[2], accumulator_);
        if (pushField_) deformableField_->projectForce(rotation_, f);
        addStiffness(n, f, r, rn);
    }

private:
    // A scene point in the frame of the object the field belongs to.
    void toObjectFrame(const float x[3], float y[3]) const {
        float relative[3];
        for (int a = 0; a < 3; ++a) relative[a] = x[a] - position_[a];
        for (int i = 0; i < 3; ++i)
            y[i] = rotation_[i] * relative[0] + rotation_[3 + i] * relative[1] + rotation_[6 + i] * relative[2];
    }

    template <BoxRule kRule>
    bool insideBox(const float y[3]) const {
        const float* lo = field_.boxMin();
        const float* hi = field_.boxMax();
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            if constexpr (kRule == BoxRule::kStrictlyInside)
                inside = inside && y[a] > lo[a] && y[a] < hi[a];
            else
                inside = inside && y[a] >= lo[a] && y[a] <= hi[a];
        }
        return inside;
    }

    template <BoxRule kRule>
    float fieldDistance(int p, const float y[3]) {
        // Deformable distance field: switched on, both paths blend the
        // proxies; off, the traversal takes the nearest of the rest-shape
        // domains and the all-points path the first domain's field below.
        if (deformableField_ != nullptr) {
            if (deformableField_->enabled()) return deformableField_->deformableDistance(y);
            if constexpr (kRule == BoxRule::kFacesInside) return deformableField_->restDistance(y);
        }
        if (!insideBox<kRule>(y))
            return kRule == BoxRule::kStrictlyInside ? field_.minBoundaryValue() : field_.distance(y);
        float u[3];
        field_.normalize(y, u);
        return voxmap_ == nullptr ? field_.index().lookup(u) : voxelDistance(p, y, u);
    }

    float voxelDistance(int p, const float y[3], const float u[3]) {
        const int last = voxmap_->resolution() - 1;
        int cell[3];
        for (int a = 0; a < 3; ++a)
            cell[a] = mantissaCellIndex(unitCoordinateBits(u[a]), voxmap_->mantissaMask(), voxmap_->mantissaShift(), last);
        const int v = voxmap_->cellValue(cell[0], cell[1], cell[2]);
        if (v == 1) return 1e-14f;  // interior: no contact
        if (v != 2) return static_cast<float>(voxmap_->cellDistance(v));
        // Surface cell: the signed distance to the plane through the cell
        // centre, normal to the point's normal.
        float w[3];
        for (int a = 0; a < 3; ++a) w[a] = y[a] - ((cell[a] + 0.5f) * scene_.voxelSize[a] + field_.boxMin()[a]);
        const float* n = normal(p);
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
            d += n[i] * (rotation_[3 * i] * w[0] + rotation_[3 * i + 1] * w[1] + rotation_[3 * i + 2] * w[2]);
        return d;
    }

    // Computed once per point: a surface cell and the contact both need it.
    const float* normal(int p) {
        if (normalPoint_ != p) {
            if (normals_ == nullptr)
                std::fill(normal_, normal_ + 3, 0.0f);
            else
                pointNormal(normals_, correction_, qFloat_, p, normal_);
            normalPoint_ = p;
        }
        return normal_;
    }

    static void cross(const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }

    // With N = -n n^T and w = r x n: N [r]x^T = -n w^T, [r]x N = -w n^T and
    // [r]x N [r]x^T = -w w^T, so the four blocks need no 3x3 products.
    void addStiffness(const float n[3], const float f[3], const float r[3], const float w[3]) {
        const float fx[9] = {0, -f[2], f[1], f[2], 0, -f[0], -f[1], f[0], 0};  // [f]x
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int e = 3 * i + j;
                result_.stiffnessXX[e] -= n[i] * n[j];
                result_.stiffnessXTheta[e] -= n[i] * w[j] + fx[e];
                result_.stiffnessThetaX[e] -= w[i] * n[j] + fx[e];
                result_.stiffnessThetaTheta[e] += -w[i] * w[j] + r[i] * f[j] - f[i] * r[j];
            }
    }

    const ContactScene& scene_;
    const FastDistanceField& field_;
    const Voxmap* voxmap_;
    const float* normals_;
    const PaddedModalMatrix* correction_;
    const float* qFloat_;
    int rowLength_;
    float* accumulator_;
    DeformableDistanceField* deformableField_;
    bool pushField_ = false;
    ContactResult& result_;
    float rotation_[9];
    float position_[3];
    float boxScale_ = 0.0f;  // the box's coordinates' size
    float normal_[3];
    int normalPoint_ = -1;  // the point normal_ belongs to
};
