#include "prep/tetMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

double TetMesh::volume(int t) const {
    const auto& c = tets[t];
    const Vec3d& x0 = vertices[c[0]];
    return dot(vertices[c[1]] - x0, cross(vertices[c[2]] - x0, vertices[c[3]] - x0)) / 6.0;
}

double TetMesh::totalVolume() const {
    double sum = 0.0;
    for (int t = 0; t < numTets(); ++t) sum += volume(t);
    return sum;
}

std::string orientTets(TetMesh& mesh) {
    const int n = mesh.numVertices();
    double scale = 0.0;
    for (const Vec3d& v : mesh.vertices) scale = std::max({scale, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    // Volumes below this are rounding noise of the coordinates: no element.
    const double tiny = 1e-14 * scale * scale * scale;
    for (int t = 0; t < mesh.numTets(); ++t) {
        for (int c : mesh.tets[t])
            if (c < 0 || c >= n) return "tetrahedron " + std::to_string(t) + " has a corner out of range";
        double v = mesh.volume(t);
        if (!(std::fabs(v) > tiny)) return "tetrahedron " + std::to_string(t) + " has no volume";
        if (v < 0) std::swap(mesh.tets[t][2], mesh.tets[t][3]);
    }
    return {};
}

void removeUnusedVertices(TetMesh& mesh) {
    std::vector<int> newIndex(mesh.numVertices(), -1);
    for (const auto& tet : mesh.tets)
        for (int c : tet) newIndex[c] = 0;
    std::vector<Vec3d> kept;
    for (int v = 0; v < mesh.numVertices(); ++v)
        if (newIndex[v] == 0) {
            newIndex[v] = static_cast<int>(kept.size());
            kept.push_back(mesh.vertices[v]);
        }
    for (auto& tet : mesh.tets)
        for (int& c : tet) c = newIndex[c];
    mesh.vertices = std::move(kept);
}

namespace {
// The six tetrahedra of a cube around its diagonal from corner 0 to corner 7
// (corner bits: x = 1, y = 2, z = 4).
constexpr int kCubeTets[6][4] = {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7}, {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}};
}  // namespace

TetMesh unitGridTets(int nx, int ny, int nz) {
    TetMesh mesh;
    auto index = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i)
                mesh.vertices.push_back({double(i) / nx, double(j) / ny, double(k) / nz});
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                for (const auto& tet : kCubeTets) {
                    // Mirroring the split in every other cube along each axis
                    // alternates the diagonals, so the mesh has no preferred
                    // direction (one split everywhere bends more easily along
                    // its diagonal); shared faces keep matching diagonals.
                    const int mirror = (i & 1) | (j & 1) << 1 | (k & 1) << 2;
                    std::array<int, 4> c;
                    for (int a = 0; a < 4; ++a) {
                        const int corner = tet[a] ^ mirror;
                        c[a] = index(i + (corner & 1), j + ((corner >> 1) & 1), k + ((corner >> 2) & 1));
                    }
                    mesh.tets.push_back(c);
                }
    return mesh;
}

TetMesh boxTetMesh(const Vec3d& size, int nx, int ny, int nz) {
    TetMesh mesh = unitGridTets(nx, ny, nz);
    for (Vec3d& v : mesh.vertices) v = {v.x * size.x, (v.y - 0.5) * size.y, (v.z - 0.5) * size.z};
    orientTets(mesh);
    return mesh;
}

TetMesh blobTetMesh(const Vec3d& radii, int n) {
    TetMesh mesh = unitGridTets(n, n, n);
    for (Vec3d& v : mesh.vertices) {
        Vec3d p = 2.0 * v - Vec3d{1, 1, 1};
        double inf = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
        double len = norm(p);
        // Rounds the cube's shells onto spheres, keeping the centre in place,
        // and halfway back toward the cube so corner elements stay shapely.
        Vec3d ball = len > 0 ? p * (inf / len) : p;
        p = 0.35 * p + 0.65 * ball;
        double bulge = 1.0 + 0.08 * std::sin(3.0 * p.x) * std::cos(2.0 * p.z);
        v = {p.x * radii.x * bulge, p.y * radii.y, p.z * radii.z * bulge};
    }
    orientTets(mesh);
    return mesh;
}
