// Scene objects: the shadow matrix, rigid transforms, reduced deformations on
// the CPU, and the vertex names of selection.

#include "glTestSupport.h"
#include "graphics/sceneObjectReducedCPU.h"
#include "graphics/sceneObjectRigid.h"
#include "graphics/shadowMatrix.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

#include <cmath>

namespace {
const char* kTetrahedron = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

TEST(ShadowMatrix, ProjectsFromAPointLightOntoThePlane) {
    const double plane[4] = {0, 1, 0, 0};
    const double light[4] = {0, 10, 0, 1};
    double m[16];
    shadowMatrix(plane, light, m);
    const double p[4] = {1, 1, 1, 1};
    double out[4] = {0, 0, 0, 0};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) out[row] += m[4 * column + row] * p[column];
    EXPECT_DOUBLE_EQ(out[0], 10);
    EXPECT_DOUBLE_EQ(out[1], 0);
    EXPECT_DOUBLE_EQ(out[2], 10);
    EXPECT_DOUBLE_EQ(out[3], 9);
}

class SceneObjects : public GLTest {
protected:
    std::string tetrahedron() { return dir.write("tet.obj", kTetrahedron); }
    TempDir dir;
};

TEST_F(SceneObjects, RigidObjectsMoveTheirRestPositions) {
    std::unique_ptr<SceneObjectRigid> object;
    captureStdout([&] { object = std::make_unique<SceneObjectRigid>(tetrahedron()); });
    const double t[3] = {1, 2, 3};
    object->SetTranslation(t);
    double x, y, z;
    object->GetVertexPosition(0, x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({1, 2, 3}));
    const double quarterTurnAboutZ[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    object->SetRotation(quarterTurnAboutZ);
    object->GetVertexPosition(1, x, y, z);  // (1, 0, 0) turns to (0, 1, 0)
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({1, 3, 3}));
    // The GL transform is the same map.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    object->ApplyTransform();
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    EXPECT_EQ(m[0] * 1 + m[12], 1);
    EXPECT_EQ(m[1] * 1 + m[13], 3);
    EXPECT_EQ(m[2] * 1 + m[14], 3);
}

TEST_F(SceneObjects, ReducedObjectsAddUqToTheirRestPositions) {
    // Two modes: mode 0 moves every vertex along x, mode 1 moves vertex 3 along y.
    std::vector<double> U(12 * 2, 0.0);
    for (int v = 0; v < 4; ++v) U[3 * v] = 1.0;
    U[12 + 3 * 3 + 1] = 2.0;
    const ModalMatrix modes(4, 2, U.data());
    std::unique_ptr<SceneObjectReducedCPU> object;
    captureStdout([&] { object = std::make_unique<SceneObjectReducedCPU>(tetrahedron(), modes); });
    const double q[2] = {0.5, 0.25};
    object->AssignQ(q);
    double x, y, z;
    object->GetVertexPosition(3, x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({0.5, 0.5, 1.0}));
    object->ComputeDisplacements();
    const float* v4 = object->GetModel().vertex(4);
    EXPECT_EQ(std::vector<float>(v4, v4 + 3), std::vector<float>({0.5f, 0.5f, 1.0f}));
    double scratch[12];
    EXPECT_EQ(object->PickClosestVertex(0.5, 0.5, 1.0, scratch), 3);
    object->ShowRestShape();
    EXPECT_EQ(object->GetModel().vertex(4)[0], 0.0f);
}

TEST_F(SceneObjects, AReducedObjectWithTheWrongModalMatrixStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<double> U(3 * 5, 0.0);
    const ModalMatrix modes(5, 1, U.data());
    const std::string path = tetrahedron();
    EXPECT_EXIT(
        {
            stdoutToStderr();
            SceneObjectReducedCPU object(path, modes);
        },
        testing::ExitedWithCode(1),
        "Error \\(SceneObjectReducedCPU\\): modal matrix size \\(5\\) doesn't match the number of obj file "
        "vertices \\(4\\).");
}

TEST_F(SceneObjects, SelectionNamesVerticesFromOne) {
    SceneObject object;
    captureStdout([&] { object.loadWithRestPositions(tetrahedron()); });
    GLuint hits[64];
    glSelectBuffer(64, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    EXPECT_EQ(object.RenderVertices_Selection(), 4);
    ASSERT_EQ(glRenderMode(GL_RENDER), 4);
    // Each hit record: name count, min depth, max depth, names.
    for (GLuint hit = 0; hit < 4; ++hit) EXPECT_EQ(hits[4 * hit + 3], hit + 1);
}
}  // namespace
