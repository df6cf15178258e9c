/*
 * Extracts the boundary of a tetrahedral mesh by counting how many tetrahedra use each face, and
 * measures the resulting triangles. The tetrahedra must already have positive volume, as
 * orientTets leaves them, or the normals would not point outward.
 */
#include "prep/tetSurface.h"

#include <algorithm>
#include <map>

double TetSurface::area(int t) const {
    const auto& c = triangles[t];
    return 0.5 * norm(cross(positions[c[1]] - positions[c[0]], positions[c[2]] - positions[c[0]]));
}

double TetSurface::totalArea() const {
    double sum = 0.0;
    for (int t = 0; t < numTriangles(); ++t) sum += area(t);
    return sum;
}

Vec3d TetSurface::normal(int t) const {
    const auto& c = triangles[t];
    return normalized(cross(positions[c[1]] - positions[c[0]], positions[c[2]] - positions[c[0]]));
}

TetSurface extractSurface(const TetMesh& mesh) {
    // The outward faces of a positively oriented tetrahedron.
    static constexpr int kFaces[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 1, 3}, {0, 2, 1}};
    std::map<std::array<int, 3>, std::pair<std::array<int, 3>, int>> faces;  // sorted key -> face, count
    for (const auto& tet : mesh.tets)
        for (const auto& f : kFaces) {
            std::array<int, 3> face{tet[f[0]], tet[f[1]], tet[f[2]]};
            // Neighbours list a shared face in different orders, so the sorted corners identify
            // it: (7, 2, 5) and (5, 2, 7) both become (2, 5, 7). The unsorted face is stored
            // because sorting loses its winding.
            std::array<int, 3> key = face;
            std::sort(key.begin(), key.end());
            auto [it, inserted] = faces.try_emplace(key, face, 0);
            it->second.second++;
        }
    TetSurface surface;
    std::vector<int> surfaceIndex(mesh.numVertices(), -1);
    for (const auto& [key, entry] : faces) {
        // Two tetrahedra meet at an inner face, so a count of one marks the boundary.
        if (entry.second != 1) continue;
        std::array<int, 3> tri;
        for (int a = 0; a < 3; ++a) {
            int v = entry.first[a];
            // A vertex gets its surface number at first use, keeping volumeVertex and positions in
            // step.
            if (surfaceIndex[v] < 0) {
                surfaceIndex[v] = surface.numVertices();
                surface.volumeVertex.push_back(v);
                surface.positions.push_back(mesh.vertices[v]);
            }
            tri[a] = surfaceIndex[v];
        }
        surface.triangles.push_back(tri);
    }
    return surface;
}
