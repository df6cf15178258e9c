#pragma once
// A scene object deformed by a reduced model: vertex = rest + U q. The modal
// matrix is not owned and must outlive the object.

#include "graphics/sceneObject.h"
#include "reduced/modalMatrix.h"

#include <vector>

class Lighting;

class SceneObjectReduced : public SceneObject {
public:
    SceneObjectReduced(const std::string& path, const ModalMatrix& U);
    virtual ~SceneObjectReduced() = default;

    // rest_v + U_v q, without assembling the whole mesh.
    virtual void GetVertexPosition(int v, double& x, double& y, double& z) const;
    virtual void UseLighting(const Lighting& lighting) = 0;
    virtual void Render();
    virtual void RenderVertices(int count, const int* indices);
    virtual void RenderAllVertices();
    virtual int RenderVertices_Selection();
    virtual void RenderEdges();
    virtual void RenderShadow(const double plane[4], const double light[4]);
    // Copies r values into q.
    virtual void AssignQ(const double* q) = 0;
    virtual void ComputeDisplacements() = 0;
    // The 0-based vertex nearest to (x, y, z) in the current deformation;
    // scratch holds 3N doubles.
    virtual int PickClosestVertex(double x, double y, double z, double* scratch) = 0;

    int GetNumModes() const { return r; }
    const double* GetQ() const { return q.data(); }

protected:
    // Whether the modal matrix's vertex count is the mesh's.
    bool vertexCountsMatch() const { return U_.numVertices() == numVertices; }

    int r;
    std::vector<double> q;
    const ModalMatrix& U_;
};
