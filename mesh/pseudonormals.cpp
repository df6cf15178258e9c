// Vertex and edge pseudonormals of PolygonMesh: the normals that decide the
// sign of a signed distance by the feature closest to the point.

#include "mesh/polygonMesh.h"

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
    // Every side of every face, by its smaller vertex, in face order.
    auto sideKey = [](const Face& face, std::size_t m) {
        return edgeKey(face[m].positionIndex, face[(m + 1) % face.size()].positionIndex);
    };
    auto forEachFace = [&](auto&& visit) {
        for (int g = 0; g < numGroups(); ++g)
            for (int f = 0; f < static_cast<int>(groups_[g].faces.size()); ++f) visit(g, f, groups_[g].faces[f]);
    };
    const std::size_t vertexCount = vertices_.size();
    std::vector<int> sideStart(vertexCount + 1, 0);
    forEachFace([&](int, int, const Face& face) {
        for (std::size_t m = 0; m < face.size(); ++m) ++sideStart[sideKey(face, m).first + 1];
    });
    for (std::size_t v = 0; v < vertexCount; ++v) sideStart[v + 1] += sideStart[v];
    std::vector<int> sideOther(sideStart[vertexCount]);
    std::vector<Vec3d> sideNormal(sideStart[vertexCount]);
    std::vector<int> next(sideStart.begin(), sideStart.end() - 1);
    forEachFace([&](int g, int f, const Face& face) {
        const Vec3d normal = faceNormal(face);
        if (hasNaN(normal)) exitWithFaceError("Error: nan encountered (face with zero surface area).", g, f);
        for (std::size_t m = 0; m < face.size(); ++m) {
            const EdgeKey key = sideKey(face, m);
            const int at = next[key.first]++;
            sideOther[at] = key.second;
            sideNormal[at] = normal;
        }
    });
    // One entry per edge, the sum of its faces' normals in face order.
    edgeStart_.assign(vertexCount + 1, 0);
    edgeOther_.clear();
    edgePseudonormals_.clear();
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::size_t first = edgeOther_.size();
        for (int s = sideStart[v]; s < sideStart[v + 1]; ++s) {
            std::size_t e = first;
            while (e < edgeOther_.size() && edgeOther_[e] != sideOther[s]) ++e;
            if (e == edgeOther_.size()) {
                edgeOther_.push_back(sideOther[s]);
                edgePseudonormals_.emplace_back();  // starts from (0, 0, 0)
            }
            edgePseudonormals_[e] += sideNormal[s];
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
    for (int e = edgeStart_[key.first]; e < edgeStart_[key.first + 1]; ++e)
        if (edgeOther_[e] == key.second) {
            normal = edgePseudonormals_[e];
            return 0;
        }
    return 1;
}
