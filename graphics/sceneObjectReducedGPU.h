#pragma once
// A reduced deformable scene object drawn by the GPU renderer: u = U q is
// evaluated on the graphics card. Construction throws the int 1 when the
// renderer cannot be set up and 2 when U's vertex count is not the mesh's;
// the scene then falls back to SceneObjectReducedCPU.

#include "graphics/gpuRenderer.h"
#include "graphics/sceneObjectReduced.h"

#include <memory>

class SceneObjectReducedGPU : public SceneObjectReduced {
public:
    SceneObjectReducedGPU(const std::string& path, const ModalMatrix& U);

    void UseLighting(const Lighting& lighting) override;
    void Render() override;
    void RenderVertices(int count, const int* indices) override;  // not offered: prints an error
    void RenderAllVertices() override;
    int RenderVertices_Selection() override;  // not offered: prints an error
    void RenderEdges() override;
    void RenderShadow(const double plane[4], const double light[4]) override;
    void AssignQ(const double* q) override;
    void ComputeDisplacements() override;
    int PickClosestVertex(double x, double y, double z, double* scratch) override;

    const glmGPURender_uUq_pbuffer& GetRenderer() const { return *renderer; }

private:
    std::unique_ptr<glmGPURender_uUq_pbuffer> renderer;
};
