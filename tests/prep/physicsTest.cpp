// The physics of scene preparation against references written elsewhere:
// beam theory, the direct nonlinear element forces, and the system's own
// polynomial loader and stiffness.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "prep/modalAnalysis.h"
#include "prep/modalDerivatives.h"
#include "prep/reducedPolynomial.h"
#include "prep/shapeMeshing.h"
#include "reduced/cubicPolynomialForces.h"
#include "reduced/gradientPolynomialForceModel.h"
#include "reduced/stiffnessPolynomial.h"
#include "support/tempDir.h"

namespace {

struct AnchoredBar {
    TetMesh mesh;
    ElementGeometry geometry;
    ElasticMaterial material;
    Modes modes;
};

// r linear modes, then `derivatives` modal derivatives.
AnchoredBar solveBar(const PrepOptions& o, int r, int derivatives = 0) {
    AnchoredBar bar;
    EXPECT_EQ(makeVolumeMesh(o, "", bar.mesh), "");
    bar.geometry = computeElementGeometry(bar.mesh);
    bar.material = o.material;
    int numFixed = 0;
    std::vector<bool> fixed = fixedVertices(o, bar.mesh, numFixed);
    EXPECT_GT(numFixed, 0);
    Eigen::SparseMatrix<double> K = assembleStiffness(bar.mesh, bar.geometry, o.material);
    Eigen::VectorXd mass = assembleLumpedMass(bar.mesh, bar.geometry, o.material);
    EXPECT_EQ(computeModes(K, mass, fixed, r, bar.modes), "");
    if (derivatives > 0) {
        EXPECT_EQ(appendModalDerivatives(bar.mesh, bar.geometry, o.material, mass, fixed, derivatives, bar.modes), "");
    }
    return bar;
}

PrepOptions slenderBar() {
    PrepOptions o;
    o.length = 0.4;
    o.width = o.height = 0.02;
    o.material = {2e6, 0.3, 1200.0};
    return o;
}

TEST(ModalAnalysis, SlenderCantileverMatchesEulerBernoulliBendingFrequencies) {
    PrepOptions o = slenderBar();
    AnchoredBar bar = solveBar(o, 4);  // two bending pairs (square section)
    const double area = o.width * o.height, inertia = o.width * std::pow(o.height, 3) / 12;
    const double base = std::sqrt(o.material.youngModulus * inertia / (o.material.density * area * std::pow(o.length, 4)));
    const double beta[2] = {1.8751040687, 4.6940911330};
    Eigen::VectorXd f = bar.modes.frequencies();
    for (int k = 0; k < 2; ++k) {
        double reference = beta[k] * beta[k] * base / (2 * M_PI);
        for (int pair = 0; pair < 2; ++pair)
            EXPECT_NEAR(f(2 * k + pair), reference, 0.05 * reference) << "bending mode " << k;
    }
}

TEST(ModalAnalysis, ModesAndDerivativesAreMassOrthonormalAndVanishAtTheAnchor) {
    PrepOptions o;
    o.elements = 2;
    for (int derivatives : {0, 3}) {
        AnchoredBar bar = solveBar(o, 6, derivatives);
        const int r = 6 + derivatives;
        ASSERT_EQ(bar.modes.U.cols(), r);
        Eigen::VectorXd mass = assembleLumpedMass(bar.mesh, bar.geometry, o.material);
        Eigen::MatrixXd gram = bar.modes.U.transpose() * mass.asDiagonal() * bar.modes.U;
        EXPECT_LT((gram - Eigen::MatrixXd::Identity(r, r)).norm(), 1e-8) << derivatives << " derivatives";
        for (int v = 0; v < bar.mesh.numVertices(); ++v)
            if (bar.mesh.vertices[v].x == 0.0) {
                EXPECT_EQ(bar.modes.U.middleRows<3>(3 * v).norm(), 0.0);
            }
    }
}

TEST(ModalAnalysis, DerivativeOfTheFirstBendingModeStretchesTheBar) {
    // Bending a cantilever pulls its free end toward the anchor: the
    // derivative of a bending mode with itself is mostly axial.
    PrepOptions o;
    o.elements = 2;
    AnchoredBar bar = solveBar(o, 1, 1);
    Eigen::VectorXd psi = bar.modes.U.col(1);
    double axial = 0.0, total = psi.squaredNorm();
    for (int v = 0; v < bar.mesh.numVertices(); ++v) axial += psi(3 * v) * psi(3 * v);
    EXPECT_GT(axial, 0.5 * total);
}

TEST(ModalAnalysis, ShapesThatLeaveNothingFreeOrNothingFixedAreRefused) {
    PrepOptions o;
    o.elements = 1;
    TetMesh mesh;
    makeVolumeMesh(o, "", mesh);
    ElementGeometry g = computeElementGeometry(mesh);
    Modes modes;
    auto K = assembleStiffness(mesh, g, o.material);
    auto M = assembleLumpedMass(mesh, g, o.material);
    EXPECT_EQ(computeModes(K, M, std::vector<bool>(mesh.numVertices(), true), 4, modes),
              "the shape leaves no free vertex");
    EXPECT_EQ(computeModes(K, M, std::vector<bool>(mesh.numVertices(), false), 4, modes),
              "no vertex is fixed, so the object is not anchored");
}

// Loads what computeReducedPolynomial wrote with the system's own loader.
// Two threads, over a bar of more than one block: the blocks' sums are
// merged as they are in any large scene.
CubicPolynomialForces writtenPolynomial(const AnchoredBar& bar, double scale, const TempDir& dir) {
    EXPECT_GT(bar.mesh.numTets(), kPolynomialBlock);
    ReducedPolynomial p = computeReducedPolynomial(bar.mesh, bar.geometry, bar.material, bar.modes.U, scale, 2);
    std::string path = dir.file("bar.cubic");
    EXPECT_EQ(writeCubicPolynomial(path.c_str(), p), "");
    return CubicPolynomialForces::load(path.c_str());
}

TEST(ReducedPolynomial, MatchesTheProjectedElementForcesAtRandomCoordinates) {
    PrepOptions o;
    o.elements = 2;
    for (int derivatives : {0, 3}) {
        AnchoredBar bar = solveBar(o, 6, derivatives);
        const int r = 6 + derivatives;
        TempDir dir;
        const double scale = 1.0 / 9.0;
        CubicPolynomialForces cubic = writtenPolynomial(bar, scale, dir);
        // The forces are the elastic energy's gradient, which the scenes'
        // gradient force model needs.
        EXPECT_TRUE(GradientPolynomialForceModel::isGradient(cubic)) << derivatives << " derivatives";
        std::mt19937 random(7);
        std::normal_distribution<double> normal;
        // Mass-normalised modes of a half-kilogram bar: the largest q moves
        // the tip by several centimetres, deep in the nonlinear range.
        for (double magnitude : {0.01, 0.1, 0.5}) {
            Eigen::VectorXd q(r);
            for (int j = 0; j < r; ++j) q(j) = magnitude * normal(random);
            Eigen::VectorXd direct =
                scale * bar.modes.U.transpose() * internalForce(bar.mesh, bar.geometry, bar.material, bar.modes.U * q);
            Eigen::VectorXd fromFile(r);
            cubic.evaluate(q.data(), fromFile.data());
            EXPECT_LT((fromFile - direct).norm(), 1e-8 * direct.norm())
                << "|q| ~ " << magnitude << ", " << derivatives << " derivatives";
        }
    }
}

TEST(ReducedPolynomial, TangentStiffnessAtRestIsTheSquaredAngularFrequencies) {
    PrepOptions o;
    o.elements = 2;
    AnchoredBar bar = solveBar(o, 5);
    TempDir dir;
    const double baseFrequency = bar.modes.frequencies()(0);
    CubicPolynomialForces cubic = writtenPolynomial(bar, 1.0 / (baseFrequency * baseFrequency), dir);
    StiffnessPolynomial stiffness(cubic);
    std::vector<double> q(5, 0.0), K(25);
    stiffness.evaluate(q.data(), K.data());
    // The integrator scales internal forces by baseFrequency^2 at assembly.
    Eigen::MatrixXd scaled = Eigen::Map<Eigen::MatrixXd>(K.data(), 5, 5) * baseFrequency * baseFrequency;
    Eigen::MatrixXd expected = bar.modes.eigenvalues.asDiagonal();
    EXPECT_LT((scaled - expected).norm(), 1e-8 * expected.norm());
}

}  // namespace
