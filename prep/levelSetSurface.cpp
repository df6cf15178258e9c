#include "prep/levelSetSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "geometry/distanceFieldComputation.h"
#include "prep/tetMesh.h"

namespace {
// How far from a grid vertex a surface vertex may lie, in edge lengths.
constexpr double kEdgeMargin = 0.1;
// The octree of the distance computation, as for the tool's field.
constexpr int kMaxTrianglesPerCell = 80, kMaxOctreeDepth = 10;
// Room around the surface in the grid's box, beyond the octree's own.
constexpr double kBoxExpansion = 1.1;

class Builder {
public:
    Builder(const std::vector<float>& values, const TetMesh& grid, const Vec3d& boxMin, double spacing)
        : values_(values), grid_(grid), boxMin_(boxMin), spacing_(spacing) {}

    void cut(const std::array<int, 4>& tet) {
        std::array<int, 4> in{}, out{};
        int numIn = 0, numOut = 0;
        for (int v : tet) (values_[v] < 0.0f ? in[numIn++] : out[numOut++]) = v;
        if (numIn == 0 || numOut == 0) return;
        if (numIn == 1)
            triangle(edge(in[0], out[0]), edge(in[0], out[1]), edge(in[0], out[2]), numIn, in, out);
        else if (numIn == 3)
            triangle(edge(in[0], out[0]), edge(in[1], out[0]), edge(in[2], out[0]), numIn, in, out);
        else {
            // The cut is the quadrilateral a-c, a-d, b-d, b-c (a, b inside).
            const int ac = edge(in[0], out[0]), ad = edge(in[0], out[1]), bd = edge(in[1], out[1]),
                      bc = edge(in[1], out[0]);
            triangle(ac, ad, bd, numIn, in, out);
            triangle(ac, bd, bc, numIn, in, out);
        }
    }

    PolygonMesh mesh() { return PolygonMesh(std::move(vertices_), faces_); }

private:
    Vec3d position(int v) const { return boxMin_ + spacing_ * grid_.vertices[v]; }

    // The surface vertex on the edge from an inside to an outside grid
    // vertex, made once for both of its sides.
    int edge(int inside, int outside) {
        const std::uint64_t key = static_cast<std::uint64_t>(std::min(inside, outside)) << 32 |
                                  static_cast<std::uint32_t>(std::max(inside, outside));
        auto [it, made] = edgeVertex_.try_emplace(key, static_cast<int>(vertices_.size()));
        if (made) {
            const double a = values_[inside], b = values_[outside];
            const double t = std::clamp(a / (a - b), kEdgeMargin, 1.0 - kEdgeMargin);
            vertices_.push_back((1.0 - t) * position(inside) + t * position(outside));
        }
        return it->second;
    }

    // A triangle facing from the tetrahedron's inside corners to its outside
    // ones.
    void triangle(int a, int b, int c, int numIn, const std::array<int, 4>& in, const std::array<int, 4>& out) {
        Vec3d inward{0, 0, 0}, outward{0, 0, 0};
        for (int i = 0; i < numIn; ++i) inward = inward + position(in[i]) * (1.0 / numIn);
        for (int i = 0; i < 4 - numIn; ++i) outward = outward + position(out[i]) * (1.0 / (4 - numIn));
        const Vec3d normal = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        if (dot(normal, outward - inward) < 0) std::swap(b, c);
        faces_.push_back({a, b, c});
    }

    const std::vector<float>& values_;
    const TetMesh& grid_;
    Vec3d boxMin_;
    double spacing_;
    std::vector<Vec3d> vertices_;
    std::vector<std::vector<int>> faces_;
    std::unordered_map<std::uint64_t, int> edgeVertex_;
};
}  // namespace

PolygonMesh levelSetSurface(const std::vector<float>& values, int n, const Vec3d& boxMin, double spacing) {
    TetMesh grid = unitGridTets(n, n, n);
    for (Vec3d& v : grid.vertices) v = v * static_cast<double>(n);  // in grid steps
    Builder builder(values, grid, boxMin, spacing);
    for (const auto& tet : grid.tets) builder.cut(tet);
    return builder.mesh();
}

std::string resampleSurface(const PolygonMesh& surface, double spacing, int threads, std::optional<PolygonMesh>& out) {
    const Vec3d extent = surface.boxMax() - surface.boxMin();
    // The field's box is the octree's root cube (a twentieth wider than the
    // surface) widened by the expansion.
    const double side = 1.05 * kBoxExpansion * std::max({extent.x, extent.y, extent.z});
    DistanceFieldRequest request;
    request.resolution = std::max(2, static_cast<int>(std::ceil(side / spacing)));
    request.maxTriangleCountPerCell = kMaxTrianglesPerCell;
    request.maxOctreeDepth = kMaxOctreeDepth;
    request.boxExpansionRatio = kBoxExpansion;
    setDistanceFieldThreads(threads);
    ComputedDistanceField field;
    if (int code = computeSignedDistanceField(surface, request, field); code != 0)
        return "the surface's distance field could not be computed (code " + std::to_string(code) + ")";
    const Vec3d boxMin{field.boxMin[0], field.boxMin[1], field.boxMin[2]};
    out = levelSetSurface(field.values, request.resolution, boxMin,
                          (field.boxMax[0] - field.boxMin[0]) / request.resolution);
    if (out->numFaces() == 0) return "the surface encloses nothing at the elements' size";
    return {};
}
