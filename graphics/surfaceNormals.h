#pragma once
// Normals that follow a reduced deformation u = U q. A normal slot of the
// model (one "vn" of the file, or one per vertex when the file has none)
// stands for the faces whose corners use it; as the faces turn, the slot's
// normal turns with them:
//   n(q) = normalize(n_file + N q),
// where column j of N is the derivative, at rest, of the slot's normalized
// area-weighted face normal along mode j. The CPU object evaluates this with
// N in double precision; the GPU renderer evaluates N q as it does U q, so
// both draw the same shading.

#include "graphics/renderModel.h"
#include "reduced/modalMatrix.h"

#include <vector>

// Gives a model read without normals one normal per vertex (the normalized
// sum of its faces' area-weighted normals) and points every corner at its
// vertex's normal, so smooth shading works. Models with normals are left
// as they are.
void addMissingNormals(RenderModel& model);

// N for the model's slots and the modes U (3 * numvertices x r,
// column-major): 3 * numnormals x r, column-major, as a modal matrix whose
// "vertices" are the slots.
ModalMatrix normalModes(const RenderModel& model, const double* U, int r);

class SurfaceNormals {
public:
    // The model must have its normals (addMissingNormals); U as above.
    SurfaceNormals(const RenderModel& model, const ModalMatrix& U);

    // Rewrites the model's normals for the reduced coordinates q (r values).
    void update(RenderModel& model, const double* q);

private:
    std::vector<double> fileNormals_;  // 3 per slot, 0-based
    ModalMatrix modes_;
    std::vector<double> delta_;  // N q, 3 per slot
};
