// Vertex and edge pseudonormals of PolygonMesh: the normals that decide the
// sign of a signed distance by the feature closest to the point.

#include "mesh/polygonMesh.h"

#include "mesh/edgeOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {
// Both numbers are 0-based, and the face is counted within its group.
[[noreturn]] void exitWithFaceError(const char* message, int group, int face) {
    std::cout << message << std::endl;
    std::cout << "Group: " << group << " Face: " << face << " " << std::endl;
    std::exit(1);
}

}  // namespace

// Sums the unit normals of the faces around each vertex, weighted by the corner angle, and scales
// the sum to unit length. The weight makes the result independent of how a flat face is cut: a
// square's 90 degree corner counts the same whole or as two 45 degree corners. Vertices in no face
// keep a zero vector.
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
                // Adding n before subtracting 1 keeps the unsigned index from wrapping: corner 0
                // of 3 gives 2.
                Vec3d toPrev = vertices_[face[(c + n - 1) % n].positionIndex] - p;
                double lenNext = norm(toNext);
                double lenPrev = norm(toPrev);
                // Rounding can push the quotient just past 1 or -1 at a very thin corner; acos
                // then gives not-a-number, and the test below skips that corner.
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
        // Normalizing the zero sum of an unused vertex would give not-a-number and end the process
        // below.
        if (degrees[v] == 0) continue;
        Vec3d n = normalized(sums[v]);
        // Reached when the weighted normals cancel, as with two copies of a triangle wound in
        // opposite directions.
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

// Adds the unit normals of the faces on each edge, unweighted, and stores the result in a table
// grouped by the edge's smaller vertex, which edgePseudonormal() searches.
void PolygonMesh::computeEdgePseudonormals() {
    // Every side of every face, with its face, in face order.
    std::vector<Vec3d> faceNormals;
    faceNormals.reserve(numFaces());
    std::vector<EdgeKey> sides;
    std::vector<int> sideFace;
    for (int g = 0; g < numGroups(); ++g)
        for (int f = 0; f < static_cast<int>(groups_[g].faces.size()); ++f) {
            const Face& face = groups_[g].faces[f];
            faceNormals.push_back(faceNormal(face));
            if (hasNaN(faceNormals.back()))
                exitWithFaceError("Error: nan encountered (face with zero surface area).", g, f);
            for (std::size_t m = 0; m < face.size(); ++m) {
                sides.push_back(undirectedEdge(face[m].positionIndex, face[(m + 1) % face.size()].positionIndex));
                // Index into faceNormals, which runs on across groups.
                sideFace.push_back(static_cast<int>(faceNormals.size()) - 1);
            }
        }
    // One entry per edge, a vertex's in increasing order of the other
    // vertex, the sum of its faces' normals in face order.
    const std::vector<int> order = orderByEdge(sides, static_cast<int>(vertices_.size()));
    // Counts go one slot late so that the running sum below turns them into starts. With 3
    // vertices and edges (0, 1), (0, 2), (1, 2) the counts are 0 2 1 0 and the starts 0 2 3 3;
    // vertex 2 has an empty range.
    edgeStart_.assign(vertices_.size() + 1, 0);
    edgeOther_.clear();
    edgePseudonormals_.clear();
    edgeOther_.reserve(sides.size());  // only the pages written are touched
    edgePseudonormals_.reserve(sides.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const EdgeKey& side = sides[order[k]];
        // Equal sides are adjacent in this order, so a change of key starts a new edge.
        if (k == 0 || side != sides[order[k - 1]]) {
            edgeOther_.push_back(side.second);
            edgePseudonormals_.emplace_back();  // starts from (0, 0, 0)
            ++edgeStart_[side.first + 1];
        }
        edgePseudonormals_.back() += faceNormals[sideFace[order[k]]];
    }
    for (std::size_t v = 0; v < vertices_.size(); ++v) edgeStart_[v + 1] += edgeStart_[v];
    for (Vec3d& normal : edgePseudonormals_) {
        Vec3d unit = normalized(normal);
        // Two faces folded flat onto each other have opposite normals that cancel; the edge then
        // gets a fixed unit vector instead of ending the process.
        if (hasNaN(unit)) {
            std::cout << "Warning (while computing edge pseudonormals): nan encountered (face with zero surface area)."
                      << std::endl;
            unit = {1.0, 0.0, 0.0};
        }
        normal = unit;
    }
}

// Leaves normal untouched when it returns 1.
int PolygonMesh::edgePseudonormal(int i, int j, Vec3d& normal) const {
    const EdgeKey key = undirectedEdge(i, j);
    // Also covers a call before computeEdgePseudonormals(), when edgeStart_ is empty.
    if (key.first < 0 || static_cast<std::size_t>(key.first) + 1 >= edgeStart_.size()) return 1;
    const auto first = edgeOther_.begin() + edgeStart_[key.first], end = edgeOther_.begin() + edgeStart_[key.first + 1];
    // The binary search relies on each vertex's range being in increasing order.
    const auto found = std::lower_bound(first, end, key.second);
    if (found == end || *found != key.second) return 1;
    normal = edgePseudonormals_[found - edgeOther_.begin()];
    return 0;
}
