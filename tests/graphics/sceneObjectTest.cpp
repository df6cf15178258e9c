// Scene objects: the shadow matrix, rigid transforms, reduced deformations on
// the CPU, and the vertex names of selection.

#include "glTestSupport.h"
#include "graphics/boundingBoxDrawing.h"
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

// A unit square in the x-y plane, facing +z, with the file's normals: mode 0
// lifts it by z = x (a tilt), mode 1 moves it along z (no turn).
TEST_F(SceneObjects, NormalsTurnWithTheSurfaceAndNotWithAMove) {
    const std::string path = dir.write("square.obj",
                                       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\n");
    std::vector<double> U(3 * 4 * 2, 0.0);
    const double x[4] = {0, 1, 1, 0};
    for (int v = 0; v < 4; ++v) {
        U[3 * v + 2] = x[v];
        U[12 + 3 * v + 2] = 1.0;
    }
    const ModalMatrix modes(4, 2, U.data());
    std::unique_ptr<SceneObjectReducedCPU> object;
    captureStdout([&] { object = std::make_unique<SceneObjectReducedCPU>(path, modes); });
    struct Case {
        double q[2];
        double normal[3];
    };
    const Case cases[] = {
        {{0.0, 0.0}, {0, 0, 1}},
        {{0.0, 3.0}, {0, 0, 1}},
        // z = 0.5 x has the normal (-0.5, 0, 1) / |.|, which the first-order
        // turn gives exactly for a plane.
        {{0.5, 0.0}, {-0.5 / std::sqrt(1.25), 0, 1 / std::sqrt(1.25)}},
        {{-2.0, 1.0}, {2 / std::sqrt(5.0), 0, 1 / std::sqrt(5.0)}},
    };
    for (const Case& c : cases) {
        object->AssignQ(c.q);
        object->ComputeDisplacements();
        const float* n = &object->GetModel().normals[3];
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(n[a], c.normal[a], 1e-6) << "q = " << c.q[0] << ", " << c.q[1];
    }
}

TEST_F(SceneObjects, AModelWithoutNormalsGetsOnePerVertexAndDrawsWithoutWarnings) {
    SceneObject object;
    captureStdout([&] { object.load(tetrahedron()); });
    const RenderModel& model = object.GetModel();
    ASSERT_EQ(model.numnormals, 4);
    // Vertex 1 (the origin) sits on three faces facing -x, -y and -z of equal
    // area; its normal points away from the solid.
    const float third = static_cast<float>(-1 / std::sqrt(3.0));
    EXPECT_NEAR(model.normals[3], third, 1e-6);
    EXPECT_NEAR(model.normals[4], third, 1e-6);
    EXPECT_NEAR(model.normals[5], third, 1e-6);
    for (const GLMtriangle& t : model.triangles)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t.nindices[k], t.vindices[k]);
    EXPECT_EQ(captureStdout([&] {
                  object.Render();
                  object.Render();
              }),
              "");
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

TEST_F(SceneObjects, ABoundingBoxIsDrawnAsItsTwelveEdges) {
    const BoundingBox box({-1, -2, -3}, {1, 2, 3});
    GLfloat feedback[256];
    glFeedbackBuffer(256, GL_3D, feedback);
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -4, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    drawBoundingBox(box);
    const int values = glRenderMode(GL_RENDER);
    // Each line: a token and two window-space points; every edge is as long
    // as one side of the box.
    ASSERT_EQ(values, 12 * 7);
    double total = 0.0;
    for (int line = 0; line < 12; ++line) {
        const GLfloat* p = &feedback[7 * line + 1];
        total += std::abs(p[0] - p[3]) + std::abs(p[1] - p[4]) + std::abs(p[2] - p[5]);
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Window x and y span viewport/8 per unit; depth spans 1/8 per unit.
    EXPECT_NEAR(total, 4 * (2 * viewport[2] / 8.0 + 4 * viewport[3] / 8.0 + 6 / 8.0), 1e-3);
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
