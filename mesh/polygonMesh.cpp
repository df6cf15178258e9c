/*
 * Builds a mesh from a file, through ObjReader, or from arrays, derives its bounding data from the
 * vertices, and edits its faces in place. The edits change only groups_: the bounding data stays
 * valid because it ignores faces, but pseudonormals computed earlier are not refreshed, so compute
 * them after the last edit.
 */
#include "mesh/polygonMesh.h"

#include "mesh/objReader.h"

#include <algorithm>
#include <cstdio>

PolygonMesh::PolygonMesh(const std::string& filename, bool verbose) { ObjReader(*this, filename, verbose).read(); }

PolygonMesh::PolygonMesh(std::vector<Vec3d> vertices, const std::vector<std::vector<int>>& faces)
    : vertices_(std::move(vertices)) {
    Material defaultMaterial;
    defaultMaterial.name = "default";
    defaultMaterial.ambient = defaultMaterial.diffuse = defaultMaterial.specular = {1.0, 1.0, 1.0};
    materials_.push_back(defaultMaterial);
    groups_.push_back({"default", 0, {}});
    for (const std::vector<int>& indices : faces) {
        Face face;
        for (int index : indices) {
            // numVertices() counts the member; the parameter was moved from above.
            if (index < 0 || index >= numVertices())
                throw ObjFileException("Face vertex index " + std::to_string(index) + " is out of range.");
            face.push_back({index, false, 0, false, 0});
        }
        groups_[0].faces.push_back(face);
    }
    // Must come before computeBoundingData(), which reads vertices_[0].
    if (vertices_.empty()) throw ObjFileException("The mesh has no vertices.");
    computeBoundingData();
}

int PolygonMesh::numFaces() const {
    int count = 0;
    for (const Group& g : groups_) count += static_cast<int>(g.faces.size());
    return count;
}

void PolygonMesh::computeBoundingData() {
    // Starting at a vertex rather than at zero keeps the origin out of the box when the mesh lies
    // away from it.
    boxMin_ = boxMax_ = vertices_[0];
    for (const Vec3d& v : vertices_) {
        for (int a = 0; a < 3; ++a) {
            boxMin_[a] = std::min(boxMin_[a], v[a]);
            boxMax_[a] = std::max(boxMax_[a], v[a]);
        }
    }
    center_ = 0.5 * (boxMin_ + boxMax_);
    halfSize_ = 0.5 * (boxMax_ - boxMin_);
    diameter_ = norm(boxMax_ - boxMin_);
}

void PolygonMesh::computeCubeBox(double factor, Vec3d& cubeMin, Vec3d& cubeMax) const {
    // Half sizes (1, 2, 3) with factor 1.5 give half = 4.5, a cube of side 9.
    double half = factor * std::max({halfSize_.x, halfSize_.y, halfSize_.z});
    Vec3d h{half, half, half};
    cubeMin = center_ - h;
    cubeMax = center_ + h;
}

bool PolygonMesh::isTriangular() const {
    for (const Group& g : groups_)
        for (const Face& f : g.faces)
            if (f.size() != 3) return false;
    return true;
}

void PolygonMesh::triangulate() {
    for (Group& g : groups_) {
        // Taken before the loop, which appends to the same vector; the appended faces are already
        // triangles.
        std::size_t originalCount = g.faces.size();
        for (std::size_t f = 0; f < originalCount; ++f) {
            if (g.faces[f].size() < 3) {
                std::printf("Warning: encountered a face with fewer than 3 vertices.\n");
                continue;
            }
            // A copy, since the next line overwrites the face and push_back may move the storage.
            // Corners 0 1 2 3 4 become (0, 1, 2) in place, then (0, 2, 3) and (0, 3, 4) at the
            // end.
            Face polygon = g.faces[f];
            g.faces[f] = {polygon[0], polygon[1], polygon[2]};
            for (std::size_t k = 3; k < polygon.size(); ++k) g.faces.push_back({polygon[0], polygon[k - 1], polygon[k]});
        }
    }
}

Vec3d PolygonMesh::faceNormal(const Face& face) const {
    if (face.size() < 3) return normalized(Vec3d{});
    const Vec3d& p0 = vertices_[face[0].positionIndex];
    const Vec3d& p1 = vertices_[face[1].positionIndex];
    const Vec3d& p2 = vertices_[face[2].positionIndex];
    return normalized(cross(p1 - p0, p2 - p0));
}

namespace {
// Catches what the normal misses: corners 0 1 2 1 have a valid normal from the first three, yet
// repeat position 1.
bool repeatsPosition(const Face& face) {
    for (std::size_t a = 0; a < face.size(); ++a)
        for (std::size_t b = a + 1; b < face.size(); ++b)
            if (face[a].positionIndex == face[b].positionIndex) return true;
    return false;
}
}  // namespace

int PolygonMesh::dropZeroAreaFaces() {
    int removed = 0;
    for (Group& g : groups_) {
        auto degenerate = [&](const Face& f) { return hasNaN(faceNormal(f)) || repeatsPosition(f); };
        auto kept = std::remove_if(g.faces.begin(), g.faces.end(), degenerate);
        // remove_if keeps the order of the remaining faces, but their indices within the group
        // shift down.
        removed += static_cast<int>(g.faces.end() - kept);
        g.faces.erase(kept, g.faces.end());
    }
    return removed;
}

void PolygonMesh::reverseFace(int group, int face) {
    Face& f = groups_[group].faces[face];
    std::reverse(f.begin(), f.end());
}
