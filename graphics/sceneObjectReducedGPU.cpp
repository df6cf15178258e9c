/*
 * Hands drawing and the evaluation of u = U q to the renderer, while the base class keeps the mesh
 * and a CPU copy of q. Construction loads the mesh, checks its size against U and then builds the
 * renderer. Each new q goes through AssignQ and then ComputeDisplacements before drawing.
 */
#include "graphics/sceneObjectReducedGPU.h"

#include "graphics/shadowMatrix.h"

#include <algorithm>
#include <cstdio>

SceneObjectReducedGPU::SceneObjectReducedGPU(const std::string& path, const ModalMatrix& U)
    : SceneObjectReduced(path, U) {
    // Checked before the renderer copies U, which it reads for every mesh
    // vertex: a smaller U would be read past its end.
    if (!vertexCountsMatch()) {
        std::printf("Error (SceneObjectReducedGPU): modal matrix size (%d) doesn't match the number of obj file "
                    "vertices (%d).\n", U.numVertices(), numVertices);
        std::fflush(stdout);
        throw 2;
    }
    try {
        renderer = std::make_unique<glmGPURender_uUq_pbuffer>(*model, numVertices, r, U.data(), renderMode);
    } catch (int code) {
        std::printf("Failed to initialize the GP-GPU renderer. Exception code: %d\n", code);
        std::fflush(stdout);
        throw 1;
    }
}

void SceneObjectReducedGPU::UseLighting(const Lighting& lighting) { renderer->UseLighting(lighting); }

void SceneObjectReducedGPU::Render() { renderer->Render(); }

void SceneObjectReducedGPU::RenderVertices(int, const int*) {
    std::printf("Error: invalid call to SceneObjectReducedGPU::RenderVertices.\n");
}

void SceneObjectReducedGPU::RenderAllVertices() { renderer->RenderAllVertices(); }

int SceneObjectReducedGPU::RenderVertices_Selection() {
    std::printf("Error: invalid call to SceneObjectReducedGPU::RenderVertices_Selection.\n");
    return 0;
}

void SceneObjectReducedGPU::RenderEdges() { renderer->RenderEdges(); }

// The deformed mesh, flattened by the shadow matrix on the modelview matrix
// that pass 2 projects with.
void SceneObjectReducedGPU::RenderShadow(const double plane[4], const double light[4]) {
    // This push is paired with the glPopMatrix below.
    pushShadowMatrix(plane, light);
    renderer->RenderFlat();
    glPopMatrix();
}

void SceneObjectReducedGPU::AssignQ(const double* newQ) {
    // Both copies must agree: GetVertexPosition and PickClosestVertex read the base class's q,
    // while the renderer draws from what it is given here.
    std::copy(newQ, newQ + r, q.begin());
    renderer->AssignQ(newQ);
}

void SceneObjectReducedGPU::ComputeDisplacements() { renderer->ComputeDisplacements(); }

int SceneObjectReducedGPU::PickClosestVertex(double x, double y, double z, double* scratch) {
    // The renderer's result is not read back; the displacements are assembled again from q into
    // scratch, and SetDisplacement writes them to the model for the base class's search.
    U_.assemble(q.data(), scratch);
    SetDisplacement(scratch);
    return SceneObject::PickClosestVertex(x, y, z);
}
