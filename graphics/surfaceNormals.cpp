/*
 * Computes smooth normals from face normals and makes them follow the deformation to first order.
 * addMissingNormals comes first, as it creates the slots; normalModes then differentiates each
 * slot's normalized face sum once, so that update needs just a matrix product and a
 * renormalization per step. The sums and their derivatives both run through forEachFaceCorner, so
 * they cover the same faces.
 */
#include "graphics/surfaceNormals.h"

#include <cmath>

namespace {
struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

V3 load(const float* p) { return {p[0], p[1], p[2]}; }
V3 load(const double* p) { return {p[0], p[1], p[2]}; }
void store(V3 a, float* p) {
    p[0] = static_cast<float>(a.x);
    p[1] = static_cast<float>(a.y);
    p[2] = static_cast<float>(a.z);
}

// Calls add(slot, v) for every corner of every triangle whose three vertices
// are in range and whose slot is: the corner's normal index, or its vertex
// index when `byVertex`; v holds the triangle's 1-based vertices.
template <class Add>
void forEachFaceCorner(const RenderModel& model, bool byVertex, int numSlots, Add&& add) {
    const auto valid = [&](int v) { return v >= 1 && v <= model.numvertices; };
    for (const GLMtriangle& t : model.triangles) {
        const int* v = t.vindices;
        if (!valid(v[0]) || !valid(v[1]) || !valid(v[2])) continue;
        for (int k = 0; k < 3; ++k) {
            // Model indices are 1-based and slots 0-based, so an index of 0 becomes -1 and is
            // skipped.
            const int slot = (byVertex ? t.vindices[k] : t.nindices[k]) - 1;
            if (slot >= 0 && slot < numSlots) add(slot, v);
        }
    }
}

V3 position(const RenderModel& model, int v) { return load(model.vertex(v)); }

// (b - a) x (c - a): the triangle's normal scaled by twice its area.
V3 faceNormal(const RenderModel& model, const int v[3]) {
    const V3 a = position(model, v[0]);
    return cross(position(model, v[1]) - a, position(model, v[2]) - a);
}

// Leaving the face normals unnormalized weights each face by its area: one of area 3 counts three
// times as much as one of area 1.
std::vector<V3> faceSums(const RenderModel& model, bool byVertex, int numSlots) {
    std::vector<V3> sum(static_cast<std::size_t>(numSlots));
    forEachFaceCorner(model, byVertex, numSlots,
                      [&](int slot, const int v[3]) { sum[slot] = sum[slot] + faceNormal(model, v); });
    return sum;
}
}  // namespace

void addMissingNormals(RenderModel& model) {
    if (!model.normals.empty() || model.numvertices == 0) return;
    const std::vector<V3> sum = faceSums(model, true, model.numvertices);
    model.numnormals = model.numvertices;
    // Entry 0 stays unused so that 1-based indices address the array directly: with 2 vertices it
    // holds 9 floats and slot 0 starts at element 3.
    model.normals.assign(3 * (sum.size() + 1), 0.0f);
    for (std::size_t s = 0; s < sum.size(); ++s) {
        const double length = std::sqrt(dot(sum[s], sum[s]));
        if (length <= 0) continue;  // no faces, or none with an area: no direction
        store((1.0 / length) * sum[s], &model.normals[3 * (s + 1)]);
    }
    for (GLMtriangle& t : model.triangles)
        for (int k = 0; k < 3; ++k) t.nindices[k] = t.vindices[k];
}

ModalMatrix normalModes(const RenderModel& model, const double* U, int r) {
    const int M = model.numnormals;
    const std::size_t rows = 3 * static_cast<std::size_t>(M);
    const std::size_t uRows = 3 * static_cast<std::size_t>(model.numvertices);
    // Taken from the model's current vertices, so this must run while the mesh is still at rest.
    const std::vector<V3> restSum = faceSums(model, false, M);
    std::vector<double> N(rows * static_cast<std::size_t>(r), 0.0);
    std::vector<V3> dSum(static_cast<std::size_t>(M));
    for (int j = 0; j < r; ++j) {
        const double* Uj = U + uRows * static_cast<std::size_t>(j);
        const auto mode = [&](int v) { return load(Uj + 3 * static_cast<std::size_t>(v - 1)); };
        std::fill(dSum.begin(), dSum.end(), V3{});
        // d[(b - a) x (c - a)] = (Ub - Ua) x (c - a) + (b - a) x (Uc - Ua).
        forEachFaceCorner(model, false, M, [&](int slot, const int v[3]) {
            const V3 a = position(model, v[0]), ua = mode(v[0]);
            dSum[slot] = dSum[slot] + cross(mode(v[1]) - ua, position(model, v[2]) - a) +
                         cross(position(model, v[1]) - a, mode(v[2]) - ua);
        });
        // d(S / |S|) = (I - c c^T) dS / |S|, c = S / |S|.
        for (int s = 0; s < M; ++s) {
            const double length = std::sqrt(dot(restSum[s], restSum[s]));
            // The slot's rows in N stay zero, so q does not turn its normal.
            if (length <= 0) continue;
            const V3 c = (1.0 / length) * restSum[s];
            // Subtracting the part along c drops the change in length, which normalizing cancels:
            // S = (0, 0, 2) and dS = (1, 0, 4) give d = (0.5, 0, 0).
            const V3 d = (1.0 / length) * (dSum[s] - dot(c, dSum[s]) * c);
            double* out = &N[rows * static_cast<std::size_t>(j) + 3 * static_cast<std::size_t>(s)];
            out[0] = d.x;
            out[1] = d.y;
            out[2] = d.z;
        }
    }
    return ModalMatrix(M, r, N.data());
}

// Skips the unused entry 0. delta_ can take its size from fileNormals_ because members are
// initialized in declaration order, fileNormals_ first.
SurfaceNormals::SurfaceNormals(const RenderModel& model, const ModalMatrix& U)
    : fileNormals_(model.normals.begin() + 3, model.normals.end()),
      modes_(normalModes(model, U.data(), U.numModes())),
      delta_(fileNormals_.size()) {}

void SurfaceNormals::update(RenderModel& model, const double* q) {
    modes_.assemble(q, delta_.data());
    // Each call starts from the file's normals, not the previous result, so errors do not build up
    // and q = 0 gives back the normalized file normals.
    for (std::size_t i = 0; i < fileNormals_.size(); i += 3) {
        V3 n = load(&fileNormals_[i]) + load(&delta_[i]);
        const double length = std::sqrt(dot(n, n));
        if (length > 0) n = (1.0 / length) * n;
        store(n, &model.normals[3 + i]);
    }
}
