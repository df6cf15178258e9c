/*
 * Computes the elastic quantities of a tetrahedral mesh element by element and adds them into
 * vertex-indexed vectors and matrices, where vertex v owns entries 3v to 3v + 2.
 * computeElementGeometry runs first, and its result must come from the same mesh, since the other
 * functions look up gradients and volumes by tetrahedron number.
 */
#include "prep/stvkMaterial.h"

#include <Eigen/LU>

ElementGeometry computeElementGeometry(const TetMesh& mesh) {
    ElementGeometry g;
    g.gradients.resize(mesh.numTets());
    g.volumes.resize(mesh.numTets());
    for (int t = 0; t < mesh.numTets(); ++t) {
        const auto& c = mesh.tets[t];
        Eigen::Matrix3d edges;
        for (int a = 0; a < 3; ++a) {
            Vec3d e = mesh.vertices[c[a + 1]] - mesh.vertices[c[0]];
            edges.col(a) << e.x, e.y, e.z;
        }
        // With the edges from corner 0 as columns, the inverse maps x - x0 to the shape functions
        // of corners 1 to 3, so its rows are their gradients. A flat tetrahedron has no inverse;
        // orientTets rejects those beforehand.
        Eigen::Matrix3d inverse = edges.inverse();
        g.gradients[t].bottomRows<3>() = inverse;
        // The four shape functions sum to one, so their gradients sum to zero. For unit edges
        // along the axes, row 0 is (-1, -1, -1) and the volume 1/6.
        g.gradients[t].row(0) = -inverse.colwise().sum();
        g.volumes[t] = edges.determinant() / 6.0;
    }
    return g;
}

Eigen::SparseMatrix<double> assembleStiffness(const TetMesh& mesh, const ElementGeometry& geometry,
                                              const ElasticMaterial& material) {
    const double lambda = material.lambda(), mu = material.mu();
    std::vector<Eigen::Triplet<double>> entries;
    // 16 corner pairs with 9 entries each.
    entries.reserve(static_cast<std::size_t>(mesh.numTets()) * 144);
    for (int t = 0; t < mesh.numTets(); ++t) {
        const ShapeGradients& dN = geometry.gradients[t];
        const double V = geometry.volumes[t];
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) {
                Eigen::Vector3d ga = dN.row(a).transpose(), gb = dN.row(b).transpose();
                // Linearised P = lambda tr(G) I + mu (G + G^T), G = sum_b u_b gb^T.
                Eigen::Matrix3d k = lambda * ga * gb.transpose() + mu * gb * ga.transpose() +
                                    mu * ga.dot(gb) * Eigen::Matrix3d::Identity();
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        entries.emplace_back(3 * mesh.tets[t][a] + i, 3 * mesh.tets[t][b] + j, V * k(i, j));
            }
    }
    Eigen::SparseMatrix<double> K(3 * mesh.numVertices(), 3 * mesh.numVertices());
    // Entries at the same position are summed, which is how elements sharing a vertex add up their
    // stiffness.
    K.setFromTriplets(entries.begin(), entries.end());
    return K;
}

Eigen::VectorXd assembleLumpedMass(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material) {
    Eigen::VectorXd mass = Eigen::VectorXd::Zero(3 * mesh.numVertices());
    for (int t = 0; t < mesh.numTets(); ++t)
        for (int c : mesh.tets[t]) mass.segment<3>(3 * c).array() += material.density * geometry.volumes[t] / 4.0;
    return mass;
}

// Sums the outer products of corner displacement and gradient. Moving all four corners alike gives
// zero, because the gradients cancel.
Eigen::Matrix3d displacementGradient(const TetMesh& mesh, const ElementGeometry& geometry, int t,
                                     const double* u) {
    Eigen::Matrix3d G = Eigen::Matrix3d::Zero();
    for (int a = 0; a < 4; ++a)
        G += Eigen::Map<const Eigen::Vector3d>(u + 3 * mesh.tets[t][a]) * geometry.gradients[t].row(a);
    return G;
}

// For small u this approaches the product of assembleStiffness's matrix and u.
Eigen::VectorXd internalForce(const TetMesh& mesh, const ElementGeometry& geometry, const ElasticMaterial& material,
                              const Eigen::VectorXd& u) {
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    Eigen::VectorXd f = Eigen::VectorXd::Zero(u.size());
    for (int t = 0; t < mesh.numTets(); ++t) {
        Eigen::Matrix3d F = I + displacementGradient(mesh, geometry, t, u.data());
        Eigen::Matrix3d E = 0.5 * (F.transpose() * F - I);
        Eigen::Matrix3d P = F * (material.lambda() * E.trace() * I + 2 * material.mu() * E);
        for (int a = 0; a < 4; ++a)
            f.segment<3>(3 * mesh.tets[t][a]) += geometry.volumes[t] * P * geometry.gradients[t].row(a).transpose();
    }
    return f;
}
