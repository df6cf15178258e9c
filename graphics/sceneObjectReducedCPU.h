#pragma once
// A reduced deformable scene object whose deformation u = U q is computed on
// the CPU and written into the model's vertices; its normals follow.

#include "graphics/sceneObjectReduced.h"
#include "graphics/surfaceNormals.h"

#include <optional>

class SceneObjectReducedCPU : public SceneObjectReduced {
public:
    // Ends the process (status 1) when U's vertex count is not the mesh's.
    SceneObjectReducedCPU(const std::string& path, const ModalMatrix& U);

    void UseLighting(const Lighting& lighting) override;
    void AssignQ(const double* q) override;
    void ComputeDisplacements() override;
    int PickClosestVertex(double x, double y, double z, double* scratch) override;

private:
    std::vector<double> u;  // 3N
    std::optional<SurfaceNormals> normals_;  // made once U is known to fit the mesh
};
