/*
 * Deforms the mesh on the CPU. AssignQ just stores q; ComputeDisplacements then turns it into u,
 * moves the model's vertices and updates its normals, so drawing and picking show the q of the
 * last ComputeDisplacements call.
 */
#include "graphics/sceneObjectReducedCPU.h"

#include "graphics/lighting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

SceneObjectReducedCPU::SceneObjectReducedCPU(const std::string& path, const ModalMatrix& U)
    : SceneObjectReduced(path, U) {
    if (!vertexCountsMatch()) {
        std::printf("Error (SceneObjectReducedCPU): modal matrix size (%d) doesn't match the number of obj file "
                    "vertices (%d).\n", U.numVertices(), numVertices);
        std::fflush(stdout);
        std::exit(1);
    }
    u.assign(3 * static_cast<std::size_t>(numVertices), 0.0);
    normals_.emplace(*model, U);
}

void SceneObjectReducedCPU::UseLighting(const Lighting& lighting) { lighting.apply(); }

void SceneObjectReducedCPU::AssignQ(const double* newQ) { std::copy(newQ, newQ + r, q.begin()); }

void SceneObjectReducedCPU::ComputeDisplacements() {
    U_.assemble(q.data(), u.data());
    SetDisplacement(u.data());
    normals_->update(*model, q.data());
}

// The scratch buffer stays unused because the model already holds the deformed vertices.
int SceneObjectReducedCPU::PickClosestVertex(double x, double y, double z, double*) {
    return SceneObject::PickClosestVertex(x, y, z);
}
