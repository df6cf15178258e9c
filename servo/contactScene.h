#pragma once
// What contact reads and never changes: the point shell (rest positions,
// normals, modal matrices, BD-Tree with its radius bounds) and the
// manipulated object's distance field or voxel map. Nothing is owned; the
// scene assembly fills it before the servo starts.
//
// In deformable distance field mode `field` is the first domain's servo
// field and `deformableField` gives the distances (PointEvaluator::
// fieldDistance, pointEvaluation.h); its per-tick state is the servo's.

#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "geometry/fastDistanceField.h"
#include "geometry/voxmap.h"
#include "reduced/paddedModalMatrix.h"

class DeformableDistanceField;

struct ContactScene {
    int numPoints = 0;
    const float* restPositions = nullptr;               // 3 floats per point
    const float* normals = nullptr;                     // 3 floats per point, stored negated; null until loaded
    const PaddedModalMatrix* modes = nullptr;           // U, 3 rows per point
    const PaddedModalMatrix* normalCorrection = nullptr;  // C, 3 rows per point; null when none
    const BDTree* tree = nullptr;                       // null: all points are evaluated
    const BDTreeRadiusCoefficients* radiusCoefficients = nullptr;  // with the tree
    const FastDistanceField* field = nullptr;
    const Voxmap* voxmap = nullptr;                     // null when none was built
    float voxelSize[3] = {0, 0, 0};                     // field box extent / voxmap resolution, per axis
    DeformableDistanceField* deformableField = nullptr;  // null outside deformable distance field mode
};

// voxelSize from the field's box and the voxmap's resolution.
void setVoxelSize(ContactScene& scene);
