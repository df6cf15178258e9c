// Vertex and edge pseudonormals of PolygonMesh: the normals that decide the
// sign of a signed distance by the feature closest to the point.

#include "mesh/polygonMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {
[[noreturn]] void exitWithFaceError(const char* message, int group, int face) {
    std::cout << message << std::endl;
    std::cout << "Group: " << group << " Face: " << face << " " << std::endl;
    std::exit(1);
}

EdgeKey edgeKey(int i, int j) { return i < j ? EdgeKey{i, j} : EdgeKey{j, i}; }

// The side from corner m to the next.
EdgeKey sideKey(const Face& face, std::size_t m) {
    return edgeKey(face[m].positionIndex, face[(m + 1) % face.size()].positionIndex);
}
}  // namespace

void PolygonMesh::computeVertexPseudonormals() {
    std::vector<Vec3d> sums(vertices_.size());
    std::vector<int> degrees(vertices_.size(), 0);
    for (int g = 0; g < numGroups(); ++g) {
        for (int f = 0; f < static_cast<int>(groups_[g].faces.size()); ++f) {
            const Face& face = groups_[g].faces[f];
            std::size_t n = face.size();
            for (std::size_t c = 0; c < n; ++c) {
                int v = face[c].positionIndex;
                const Vec3d& p = vertices_[v];
                Vec3d toNext = vertices_[face[(c + 1) % n].positionIndex] - p;
                Vec3d toPrev = vertices_[face[(c + n - 1) % n].positionIndex] - p;
                double lenNext = norm(toNext);
                double lenPrev = norm(toPrev);
                double angle = std::acos(dot(toNext, toPrev) / lenPrev / lenNext);
                Vec3d normal = normalized(cross(toNext, toPrev));
                if (hasNaN(normal))
                    exitWithFaceError(
                        "Error (when computing vertex pseudonormals): nan encountered (face with zero surface area).", g,
                        f);
                if (lenNext == 0.0 || lenPrev == 0.0 || std::isnan(angle)) {
                    std::cout << "Warning (when computing vertex pseudonormals): encountered zero-length edge" << std::endl;
                    std::cout << "  lenNext: " << lenNext << " lenPrev: " << lenPrev << " angle: " << angle << std::endl;
                    continue;
                }
                sums[v] += angle * normal;
                degrees[v] += 1;
            }
        }
    }
    vertexPseudonormals_.assign(vertices_.size(), Vec3d{});
    for (std::size_t v = 0; v < vertices_.size(); ++v) {
        if (degrees[v] == 0) continue;
        Vec3d n = normalized(sums[v]);
        if (hasNaN(n)) {
            std::cout << "Error (when computing vertex pseudonormals): nan encountered." << std::endl;
            std::cout << "Vertex: " << v << " pseudoNormal=" << n.x << " " << n.y << " " << n.z << std::endl;
            std::printf("  Pseudonormal before normalization=%G %G %G\n", sums[v].x, sums[v].y, sums[v].z);
            std::cout << "  Vertex degree=" << degrees[v] << std::endl;
            std::exit(1);
        }
        vertexPseudonormals_[v] = n;
    }
}

void PolygonMesh::computeEdgePseudonormals() {
    // Face normals in face order, then every side of every face by its
    // smaller vertex (a counting sort, so each edge's sides stay in face
    // order).
    std::vector<Vec3d> faceNormals;
    faceNormals.reserve(numFaces());
    std::vector<int> sideStart(vertices_.size() + 1, 0);
    for (int g = 0; g < numGroups(); ++g)
        for (int f = 0; f < static_cast<int>(groups_[g].faces.size()); ++f) {
            const Face& face = groups_[g].faces[f];
            faceNormals.push_back(faceNormal(face));
            if (hasNaN(faceNormals.back()))
                exitWithFaceError("Error: nan encountered (face with zero surface area).", g, f);
            for (std::size_t m = 0; m < face.size(); ++m) ++sideStart[sideKey(face, m).first + 1];
        }
    for (std::size_t v = 0; v + 1 < sideStart.size(); ++v) sideStart[v + 1] += sideStart[v];
    struct Side {
        int other, face;
    };
    std::vector<Side> sides(sideStart.back());
    std::vector<int> next(sideStart.begin(), sideStart.end() - 1);
    int faceIndex = 0;
    for (const Group& group : groups_)
        for (const Face& face : group.faces) {
            for (std::size_t m = 0; m < face.size(); ++m) {
                const EdgeKey key = sideKey(face, m);
                sides[next[key.first]++] = {key.second, faceIndex};
            }
            ++faceIndex;
        }
    // One entry per edge, a vertex's in increasing order of the other
    // vertex, the sum of its faces' normals in face order.
    edgeStart_.assign(sideStart.size(), 0);
    edgeOther_.clear();
    edgePseudonormals_.clear();
    edgeOther_.reserve(sides.size());  // only the pages written are touched
    edgePseudonormals_.reserve(sides.size());
    for (std::size_t v = 0; v + 1 < sideStart.size(); ++v) {
        const auto first = sides.begin() + sideStart[v], end = sides.begin() + sideStart[v + 1];
        std::sort(first, end, [](const Side& a, const Side& b) {
            return a.other != b.other ? a.other < b.other : a.face < b.face;
        });
        for (auto side = first; side != end; ++side) {
            if (side == first || side->other != (side - 1)->other) {
                edgeOther_.push_back(side->other);
                edgePseudonormals_.emplace_back();  // starts from (0, 0, 0)
            }
            edgePseudonormals_.back() += faceNormals[side->face];
        }
        edgeStart_[v + 1] = static_cast<int>(edgeOther_.size());
    }
    for (Vec3d& normal : edgePseudonormals_) {
        Vec3d unit = normalized(normal);
        if (hasNaN(unit)) {
            std::cout << "Warning (while computing edge pseudonormals): nan encountered (face with zero surface area)."
                      << std::endl;
            unit = {1.0, 0.0, 0.0};
        }
        normal = unit;
    }
}

int PolygonMesh::edgePseudonormal(int i, int j, Vec3d& normal) const {
    const EdgeKey key = edgeKey(i, j);
    if (key.first < 0 || static_cast<std::size_t>(key.first) + 1 >= edgeStart_.size()) return 1;
    const auto first = edgeOther_.begin() + edgeStart_[key.first], end = edgeOther_.begin() + edgeStart_[key.first + 1];
    const auto found = std::lower_bound(first, end, key.second);
    if (found == end || *found != key.second) return 1;
    normal = edgePseudonormals_[found - edgeOther_.begin()];
    return 0;
}
