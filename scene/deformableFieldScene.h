#pragma once
// The held object's deformable distance field, loaded by the scene
// assembly in place of the rigid distance field: its configuration, its
// domains, its modal matrix and reduced coordinates, its own reduced model.

#include <memory>
#include <vector>

#include "scene/reducedModelSetup.h"
#include "config/sceneConfiguration.h"
#include "geometry/deformableDistanceFieldConfig.h"
#include "geometry/distanceFieldDomain.h"
#include "mesh/boundingBox.h"
#include "reduced/modalMatrix.h"

class HapticState;

struct DeformableFieldScene {
    DeformableDistanceFieldConfig config;
    std::vector<std::unique_ptr<DistanceFieldDomain>> domains;
    BoundingBox box;  // the first domain's field
    int r2 = 0;
    std::unique_ptr<ModalMatrix> U;  // the held object's modes, for its drawing
    std::vector<double> q2;          // the main thread's copy
    ReducedModel model;
};

// Prints "Initializing deformable distance field...\n", reads its
// configuration, domains and modes, builds its reduced model, attaches it
// to the state at the configured home position and switches it on (the
// voxel map off). Every failure prints its message and ends the process
// with status 1.
std::unique_ptr<DeformableFieldScene> loadDeformableDistanceField(const SceneConfiguration& config,
                                                                  HapticState& state);
