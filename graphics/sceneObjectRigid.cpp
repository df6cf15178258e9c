/*
 * Places an undeformed mesh in the world by R and t. Drawing leaves the model's vertices alone and
 * puts the transform on the modelview matrix, while GetVertexPosition computes the same world
 * position on the CPU.
 */
#include "graphics/sceneObjectRigid.h"

#include "graphics/shadowMatrix.h"

SceneObjectRigid::SceneObjectRigid(const std::string& path) { loadWithRestPositions(path); }

void SceneObjectRigid::GetVertexPosition(int v, double& x, double& y, double& z) const {
    const double* p = &restPositions[3 * static_cast<std::size_t>(v)];
    // With R a quarter turn about z, {0, -1, 0, 1, 0, 0, 0, 0, 1}, and t = (5, 0, 0), the rest
    // point (1, 0, 0) goes to (5, 1, 0).
    x = R_[0] * p[0] + R_[1] * p[1] + R_[2] * p[2] + t_[0];
    y = R_[3] * p[0] + R_[4] * p[1] + R_[5] * p[2] + t_[1];
    z = R_[6] * p[0] + R_[7] * p[1] + R_[8] * p[2] + t_[2];
}

void SceneObjectRigid::SetTranslation(const double t[3]) {
    for (int i = 0; i < 3; ++i) t_[i] = t[i];
}

void SceneObjectRigid::SetRotation(const double R[9]) {
    for (int i = 0; i < 9; ++i) R_[i] = R[i];
}

void SceneObjectRigid::ApplyTransform() const {
    // Columns: R's three columns with 0 appended, then (t, 1).
    const double m[16] = {R_[0], R_[3], R_[6], 0, R_[1], R_[4], R_[7], 0,
                          R_[2], R_[5], R_[8], 0, t_[0], t_[1], t_[2], 1};
    glMultMatrixd(m);
}

template <class Draw>
void SceneObjectRigid::transformed(Draw&& draw) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ApplyTransform();
    draw();
    glPopMatrix();
}

void SceneObjectRigid::Render() {
    transformed([&] { SceneObject::Render(); });
}

void SceneObjectRigid::RenderVertices(int count, const int* indices) {
    transformed([&] { SceneObject::RenderVertices(count, indices); });
}

void SceneObjectRigid::RenderAllVertices() {
    transformed([&] { SceneObject::RenderAllVertices(); });
}

int SceneObjectRigid::RenderVertices_Selection() {
    int count = 0;
    transformed([&] { count = SceneObject::RenderVertices_Selection(); });
    return count;
}

void SceneObjectRigid::RenderEdges() {
    transformed([&] { SceneObject::RenderEdges(); });
}

void SceneObjectRigid::RenderShadow(const double plane[4], const double light[4]) {
    pushShadowMatrix(plane, light);
    // OpenGL applies the last multiplied matrix first, so vertices are moved into the world and
    // then flattened; plane and light are therefore in world coordinates.
    ApplyTransform();
    // The base class's Render is named explicitly, since the virtual one would apply the transform
    // a second time.
    SceneObject::Render();
    glPopMatrix();
}
