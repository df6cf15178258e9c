#pragma once
// One point of the point shell against the manipulated object: its deformed
// position, its distance and, in contact, its share of the wrench, the
// stiffness and the reduced forces. Both contact paths run it per point, so
// it is inline and reads the switches once per tick, at construction.

#include <algorithm>
#include <cstdint>

#include "geometry/unitCoordinateBits.h"
#include "servo/contactResult.h"
#include "servo/contactScene.h"
#include "servo/contactSettings.h"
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
          accumulator_(reduced.forceAccumulator.get()),
          result_(result) {
        std::copy(objectRotation, objectRotation + 9, rotation_);
        std::copy(objectPosition, objectPosition + 3, position_);
    }

    // Distance of point p: deformed position, into the object's frame, field
    // or voxel map. Remembers the point for addContact.
    template <BoxRule kRule>
    float evaluate(int p) {
        scene_.modes->assembleVertex(p, qFloat_, x_);
        const float* rest = scene_.restPositions + 3 * p;
        float relative[3];
        for (int a = 0; a < 3; ++a) {
            x_[a] += rest[a];
            relative[a] = x_[a] - position_[a];
        }
        float y[3];
        for (int i = 0; i < 3; ++i)  // R^T (x - p)
            y[i] = rotation_[i] * relative[0] + rotation_[3 + i] * relative[1] + rotation_[6 + i] * relative[2];
        point_ = p;
        haveNormal_ = false;
        const float d = distance<kRule>(p, y);
        result_.pointLookups += 1;
        result_.minDistance = std::min(result_.minDistance, d);
        return d;
    }

    // The contact of the point last evaluated, at distance d < 0.
    void addContact(float d) {
        const float* n = normal(point_);
        const float f[3] = {d * n[0], d * n[1], d * n[2]};
        const float r[3] = {x_[0] - position_[0], x_[1] - position_[1], x_[2] - position_[2]};
        result_.pointsInContact += 1;
        float rf[3], rn[3];
        cross(r, f, rf);
        cross(r, n, rn);
        for (int a = 0; a < 3; ++a) {
            result_.force[a] += f[a];
            result_.torque[a] += rf[a];
        }
        scene_.modes->projectVertexForce(point_, -f[0], -f[1], -f[2], accumulator_);
        addStiffness(n, f, r, rn);
    }

private:
    template <BoxRule kRule>
    float distance(int p, const float y[3]) {
        const float* lo = field_.boxMin();
        const float* hi = field_.boxMax();
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            if constexpr (kRule == BoxRule::kStrictlyInside)
                inside = inside && y[a] > lo[a] && y[a] < hi[a];
            else
                inside = inside && y[a] >= lo[a] && y[a] <= hi[a];
        }
        if (!inside)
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

    const float* normal(int p) {
        if (!haveNormal_) {
            if (normals_ == nullptr)
                std::fill(normal_, normal_ + 3, 0.0f);
            else
                pointNormal(normals_, correction_, qFloat_, p, normal_);
            haveNormal_ = true;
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
    float* accumulator_;
    ContactResult& result_;
    float rotation_[9];
    float position_[3];
    alignas(16) float x_[4];  // deformed position of the point last evaluated
    float normal_[3];
    int point_ = 0;
    bool haveNormal_ = false;
};
