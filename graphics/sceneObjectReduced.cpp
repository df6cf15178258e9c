/*
 * Sets up the state shared by the reduced objects: the mesh with its rest positions, and q, which
 * starts at zero. The drawing methods forward to the base class, so a subclass overrides just
 * those it draws differently.
 */
#include "graphics/sceneObjectReduced.h"

SceneObjectReduced::SceneObjectReduced(const std::string& path, const ModalMatrix& U)
    : r(U.numModes()), q(static_cast<std::size_t>(U.numModes()), 0.0), U_(U) {
    loadWithRestPositions(path);
}

void SceneObjectReduced::GetVertexPosition(int v, double& x, double& y, double& z) const {
    const double* p = &restPositions[3 * static_cast<std::size_t>(v)];
    x = p[0];
    y = p[1];
    z = p[2];
    // Adds U_v q in place, so x, y and z must already hold the rest position.
    U_.addVertexDisplacement(v, q.data(), x, y, z);
}

void SceneObjectReduced::Render() { SceneObject::Render(); }

void SceneObjectReduced::RenderVertices(int count, const int* indices) { SceneObject::RenderVertices(count, indices); }

void SceneObjectReduced::RenderAllVertices() { SceneObject::RenderAllVertices(); }

int SceneObjectReduced::RenderVertices_Selection() { return SceneObject::RenderVertices_Selection(); }

void SceneObjectReduced::RenderEdges() { SceneObject::RenderEdges(); }

void SceneObjectReduced::RenderShadow(const double plane[4], const double light[4]) {
    SceneObject::RenderShadow(plane, light);
}
