// The proxies and gradient modes of a deformable tool's domain.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <filesystem>
#include <set>

#include "geometry/deformableDistanceFieldConfig.h"
#include "geometry/domainList.h"
#include "prep/gradientModes.h"
#include "prep/modalAnalysis.h"
#include "prep/scenePreparation.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// The gradient of A x + b is A everywhere, so a correct operator must return the matrix itself,
// whatever the mesh, and the offset b must drop out. The second mode, with the identity as its
// matrix, shows that columns are not mixed.
TEST(GradientModes, AnAffineDisplacementHasItsMatrixAtEveryVertex) {
    const TetMesh mesh = blobTetMesh({0.02, 0.05, 0.02}, 3);
    const ElementGeometry geometry = computeElementGeometry(mesh);
    Eigen::Matrix3d A, B;
    A << 0.1, -0.2, 0.3, 0.05, 0.4, -0.1, 0.0, 0.2, -0.3;
    B << 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0;
    const Eigen::Vector3d b(0.01, -0.02, 0.03);
    Eigen::MatrixXd U(3 * mesh.numVertices(), 2);
    for (int i = 0; i < mesh.numVertices(); ++i) {
        const Eigen::Vector3d x(mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z);
        U.block<3, 1>(3 * i, 0) = A * x + b;
        U.block<3, 1>(3 * i, 1) = B * x;
    }
    const std::vector<int> proxies = spreadVertices(mesh, 20);
    const Eigen::MatrixXd psi = vertexGradientModes(mesh, geometry, U, proxies);
    ASSERT_EQ(psi.rows(), 9 * 20);
    const Eigen::MatrixXd phi = vertexModes(U, proxies);
    for (std::size_t j = 0; j < proxies.size(); ++j) {
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) {
                // A proxy owns nine consecutive rows, its gradient stored row by row: row 9j + 3a
                // + c holds the derivative of displacement component a along axis c. For proxy 2,
                // a = 1 and c = 2 that is row 23.
                EXPECT_NEAR(psi(9 * j + 3 * a + c, 0), A(a, c), 1e-9);
                EXPECT_NEAR(psi(9 * j + 3 * a + c, 1), B(a, c), 1e-9);
            }
        // Exact equality holds because the displacement rows are expected to be copied from U, not
        // recomputed.
        EXPECT_TRUE(phi.middleRows(3 * j, 3) == U.middleRows(3 * proxies[j], 3));
    }
}

TEST(GradientModes, ProxiesAreDistinctAndSpreadOverTheVolume) {
    const TetMesh mesh = blobTetMesh({0.02, 0.05, 0.02}, 4);
    const std::vector<int> proxies = spreadVertices(mesh, 30);
    EXPECT_EQ(std::set<int>(proxies.begin(), proxies.end()).size(), 30u);
    double lo = 1, hi = -1;
    for (int v : proxies) lo = std::min(lo, mesh.vertices[v].y), hi = std::max(hi, mesh.vertices[v].y);
    EXPECT_LT(lo, -0.04);
    EXPECT_GT(hi, 0.04);
    // A request for more proxies than there are vertices is cut to the vertex count.
    EXPECT_EQ(spreadVertices(mesh, 100000).size(), static_cast<std::size_t>(mesh.numVertices()));
}

// Each mode's gradient at a proxy against the finite-difference gradient
// of the displacement modes over the proxy's neighbours in the mesh (the
// least-squares fit of G (x_i - x_j) = u_i - u_j).
TEST(GradientModes, RealModesMatchFiniteDifferencesOfTheDisplacements) {
    const TetMesh mesh = blobTetMesh({0.02, 0.06, 0.02}, 6);
    const ElementGeometry geometry = computeElementGeometry(mesh);
    const ElasticMaterial material;
    std::vector<bool> held(mesh.numVertices());
    // Holding only the top end leaves both fixed and free vertices; computeModes refuses a mesh
    // that lacks either.
    for (int i = 0; i < mesh.numVertices(); ++i) held[i] = mesh.vertices[i].y > 0.04;
    Modes modes;
    ASSERT_EQ(computeModes(assembleStiffness(mesh, geometry, material), assembleLumpedMass(mesh, geometry, material),
                           held, 4, modes),
              "");
    const std::vector<int> proxies = spreadVertices(mesh, 40);
    const Eigen::MatrixXd psi = vertexGradientModes(mesh, geometry, modes.U, proxies);
    // Sets, because tetrahedra that share an edge would otherwise list the same neighbour several
    // times and weight it more in the fit.
    std::vector<std::set<int>> ring(mesh.numVertices());
    for (const auto& t : mesh.tets)
        for (int a : t)
            for (int b : t)
                if (a != b) ring[a].insert(b);
    std::vector<double> errors;
    for (std::size_t j = 0; j < proxies.size(); ++j) {
        const int v = proxies[j];
        // One row per neighbour. D has three columns per mode, so a single factorization of X
        // solves for all the modes together.
        Eigen::MatrixXd X(ring[v].size(), 3), D(ring[v].size(), 3 * modes.U.cols());
        int row = 0;
        for (int i : ring[v]) {
            for (int a = 0; a < 3; ++a) X(row, a) = mesh.vertices[i][a] - mesh.vertices[v][a];
            for (int k = 0; k < modes.U.cols(); ++k)
                for (int a = 0; a < 3; ++a) D(row, 3 * k + a) = modes.U(3 * i + a, k) - modes.U(3 * v + a, k);
            ++row;
        }
        const Eigen::MatrixXd G = X.colPivHouseholderQr().solve(D);  // column 3k + a: gradient of u_a
        for (int k = 0; k < modes.U.cols(); ++k) {
            double difference = 0, size = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    // G comes out of the solve transposed relative to psi: its row is the axis b
                    // and its column the component a, hence the swapped indices.
                    difference += std::pow(psi(9 * j + 3 * a + b, k) - G(b, 3 * k + a), 2);
                    size += std::pow(G(b, 3 * k + a), 2);
                }
            // The error is relative to the size of the fitted gradient; the floor keeps a zero
            // gradient from dividing by zero.
            errors.push_back(std::sqrt(difference / std::max(size, 1e-30)));
        }
    }
    std::sort(errors.begin(), errors.end());
    // The one-ring fit is itself only an approximation, so the bounds are loose: the median must
    // agree within 10 percent, and the worst pair of proxy and mode within 50.
    EXPECT_LT(errors[errors.size() / 2], 0.1);
    EXPECT_LT(errors.back(), 0.5);
}

// A scene with a deformable tool: its field configuration and domain list
// load as the program loads them, from the scene folder.
TEST(DeformableToolScene, ItsFieldFilesLoad) {
    TempDir dir;
    PrepOptions o;
    o.shape = Shape::Bar;
    o.modes = 3;
    o.points = 300;
    o.fieldResolution = 16;
    o.elements = 2;
    o.sound = false;
    o.deformableTool = true;
    o.toolBody.modes = 3;
    o.toolBody.elements = 3;
    o.toolBody.proxies = 20;
    o.out = dir.file("scene");
    PrepSummary summary;
    captureStdout([&] { ASSERT_EQ(prepareScene(o, summary), 0); });
    EXPECT_EQ(summary.tool.numModes, 3);
    // The configuration is opened by its bare name, so the scene folder has to be the working
    // directory while loading. That directory belongs to the whole process, so it is restored
    // before the ASSERT below, which could leave the test early.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(o.out);
    DeformableDistanceFieldConfig config;
    std::vector<std::unique_ptr<DistanceFieldDomain>> domains;
    captureStdout([&] {
        readDeformableDistanceFieldConfig("ddf.config", config);
        domains = loadDomainList(config.domainListFilename);
    });
    std::filesystem::current_path(before);
    ASSERT_EQ(domains.size(), 1u);
    // The proxy and mode counts must be those asked for in toolBody, carried through the files on
    // disk.
    EXPECT_EQ(domains[0]->numProxies(), 20);
    EXPECT_EQ(domains[0]->numModes(), 3);
    EXPECT_EQ(domains[0]->neighbours(), 5);
    EXPECT_GT(config.baseFrequency, 0.0f);
}

}  // namespace
