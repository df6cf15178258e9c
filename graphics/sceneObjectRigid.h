#pragma once
// A scene object moved by a rigid transform: world = R rest + t.

#include "graphics/sceneObject.h"

class SceneObjectRigid : public SceneObject {
public:
    explicit SceneObjectRigid(const std::string& path);
    virtual ~SceneObjectRigid() = default;

    virtual void GetVertexPosition(int v, double& x, double& y, double& z) const;
    virtual void Render();
    virtual void RenderVertices(int count, const int* indices);
    virtual void RenderAllVertices();
    virtual int RenderVertices_Selection();
    virtual void RenderEdges();
    virtual void RenderShadow(const double plane[4], const double light[4]);

    // t (3 values) and R (3 x 3, row-major).
    void SetTranslation(const double t[3]);
    void SetRotation(const double R[9]);
    // Multiplies the current matrix by the transform, without pushing.
    void ApplyTransform() const;

private:
    // Runs `draw` with the transform applied to a pushed modelview matrix.
    template <class Draw>
    void transformed(Draw&& draw);

    double t_[3] = {0, 0, 0};
    double R_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
