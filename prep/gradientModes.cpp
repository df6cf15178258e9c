/*
 * Picks well-spread vertices of a tetrahedral mesh and extracts what the modes do there.
 * spreadVertices returns indices, and the other two functions turn such a list into matrices with
 * one block of rows per vertex, in list order, and one column per mode. U must hold three rows per
 * mesh vertex.
 */
#include "prep/gradientModes.h"

#include <limits>

std::vector<int> spreadVertices(const TetMesh& mesh, int count) {
    const int n = mesh.numVertices();
    if (count >= n) {
        std::vector<int> all(n);
        for (int i = 0; i < n; ++i) all[i] = i;
        return all;
    }
    Vec3d centre{0, 0, 0};
    for (const Vec3d& v : mesh.vertices) centre = centre + v;
    centre = centre * (1.0 / n);
    // Squared distance of every vertex to the chosen set so far.
    std::vector<double> gap(n, std::numeric_limits<double>::max());
    int next = 0;
    for (int i = 1; i < n; ++i)
        if (norm(mesh.vertices[i] - centre) < norm(mesh.vertices[next] - centre)) next = i;
    std::vector<int> chosen;
    // Each round adds the vertex farthest from those chosen, and gap keeps the nearest distance so
    // far, so only the newest choice has to be compared. For points at 0, 1, 2, 3, 4 on a line and
    // a count of 3, it picks 2, then 0 (first of the tie), then 4.
    while (static_cast<int>(chosen.size()) < count) {
        chosen.push_back(next);
        int farthest = 0;
        for (int i = 0; i < n; ++i) {
            const Vec3d d = mesh.vertices[i] - mesh.vertices[next];
            gap[i] = std::min(gap[i], d.x * d.x + d.y * d.y + d.z * d.z);
            if (gap[i] > gap[farthest]) farthest = i;
        }
        next = farthest;
    }
    return chosen;
}

Eigen::MatrixXd vertexModes(const Eigen::MatrixXd& U, const std::vector<int>& vertices) {
    Eigen::MatrixXd out(3 * vertices.size(), U.cols());
    for (std::size_t j = 0; j < vertices.size(); ++j) out.middleRows(3 * j, 3) = U.middleRows(3 * vertices[j], 3);
    return out;
}

Eigen::MatrixXd vertexGradientModes(const TetMesh& mesh, const ElementGeometry& geometry, const Eigen::MatrixXd& U,
                                    const std::vector<int>& vertices) {
    const Eigen::Index r = U.cols();
    // Maps a mesh vertex to its block, or -1 if it was not asked for. The vertices must be
    // distinct: for a repeated one only the last block would be filled.
    std::vector<int> slot(mesh.numVertices(), -1);
    for (std::size_t j = 0; j < vertices.size(); ++j) slot[vertices[j]] = static_cast<int>(j);
    Eigen::MatrixXd sum = Eigen::MatrixXd::Zero(9 * vertices.size(), r);
    std::vector<double> weight(vertices.size(), 0.0);
    for (int t = 0; t < mesh.numTets(); ++t) {
        const auto& corners = mesh.tets[t];
        bool touches = false;
        for (int v : corners) touches = touches || slot[v] >= 0;
        if (!touches) continue;
        // d u_a / d x_b = sum over corners c of u_c,a * dN_c / d x_b.
        Eigen::MatrixXd gradient = Eigen::MatrixXd::Zero(9, r);
        for (int c = 0; c < 4; ++c)
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    gradient.row(3 * a + b) += geometry.gradients[t](c, b) * U.row(3 * corners[c] + a);
        const double volume = geometry.volumes[t];
        for (int v : corners) {
            if (slot[v] < 0) continue;
            // Larger tetrahedra count for more: gradients 2 and 6 with volumes 1 and 3 end as (2 +
            // 18) / 4 = 5. A vertex in no tetrahedron keeps weight 0 and its zero rows.
            sum.middleRows(9 * slot[v], 9) += volume * gradient;
            weight[slot[v]] += volume;
        }
    }
    for (std::size_t j = 0; j < vertices.size(); ++j)
        if (weight[j] > 0) sum.middleRows(9 * j, 9) /= weight[j];
    return sum;
}
