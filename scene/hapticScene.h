#pragma once
// The haptic steps of the scene assembly: everything the servo loop needs,
// loaded from the files the scene configuration names, with the loader
// messages. Each step is its own function over one struct of loaded data;
// sceneAssembly.h runs them in order with the drawing steps between them.
// Every failure prints its message and ends the process with status 1.

#include <memory>
#include <vector>

#include "config/sceneConfiguration.h"
#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "mesh/boundingBox.h"
#include "reduced/cubicPolynomialForces.h"
#include "reduced/modalMatrix.h"
#include "reduced/paddedModalMatrix.h"
#include "reduced/polynomialForceModel.h"
#include "reduced/reducedNewmarkSolver.h"
#include "reduced/stiffnessPolynomial.h"
#include "servo/hapticState.h"
#include "scene/deformableFieldScene.h"
#include "scene/orbitCamera.h"

struct HapticScene {
    std::unique_ptr<OrbitCamera> camera;
    double nearClip = 0.0, farClip = 0.0;

    int numPoints = 0;
    std::vector<float> restPositions;  // 3 per point-shell point

    int r = 0;
    std::unique_ptr<ModalMatrix> U;  // the deformable mesh's modes
    std::vector<double> q;           // r doubles, the main thread's copy
    std::vector<double> pointShellModesDouble;  // for the radius-correction file
    std::unique_ptr<PaddedModalMatrix> pointShellModes;

    std::unique_ptr<CubicPolynomialForces> cubic;
    std::unique_ptr<StiffnessPolynomial> stiffness;
    std::unique_ptr<PolynomialForceModel> forceModel;
    std::unique_ptr<ReducedNewmarkSolver> integrator;

    std::unique_ptr<HapticState> state;
    BoundingBox fieldBox;
    std::unique_ptr<DeformableFieldScene> deformableField;  // deformable distance field mode only

    BDTree tree;
    BDTreeRadiusCoefficients radiusCoefficients;
    std::unique_ptr<PaddedModalMatrix> normalCorrection;
    bool normalCorrectionAvailable = false;

    // The rigid object's initial transform (the camera map of the identity
    // device pose).
    float rigidObjectRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float rigidObjectPosition[3] = {};
};

// The haptic steps, each documented by what it loads or builds; the order
// in which they run is sceneAssembly.cpp's.
// The camera and its near and far clipping distances.
void createCamera(const SceneConfiguration& config, HapticScene& scene);
// The point shell's rest positions.
void loadPointShell(const SceneConfiguration& config, HapticScene& scene);
// The modes of the mesh and of the point shell (none for a rigid object).
void loadModalData(SceneConfiguration& config, HapticScene& scene);
// The force polynomial and the Newmark integrator.
void buildIntegrator(const SceneConfiguration& config, HapticScene& scene);
// The shared state, with the output and saturation switches.
void createHapticState(const SceneConfiguration& config, HapticScene& scene);
// The distance field (and its voxel map) of the rigid object.
void loadContactGeometry(const SceneConfiguration& config, HapticScene& scene);
// The coupling's stiffnesses, velocities and saturation from the scene's values.
void deriveSceneCouplingParameters(SceneConfiguration& config, HapticScene& scene);
// The BD-Tree with its radius-correction file (generated when missing).
void loadBDTree(const SceneConfiguration& config, HapticScene& scene);
// The large-deformation normal correction, when one is named.
void loadNormalCorrection(const SceneConfiguration& config, HapticScene& scene);
// The point shell, tree and modes handed to the contact traversal.
void attachPointShell(const SceneConfiguration& config, HapticScene& scene);
// Deformations, BD-Tree, normal correction and compliance into the state.
void applySceneSwitches(const SceneConfiguration& config, HapticScene& scene);
// The rigid object's first transform: where the identity device pose maps.
void placeRigidObject(HapticScene& scene);
// The point-shell normals, which contact needs.
void loadNormals(const SceneConfiguration& config, HapticScene& scene);
// No recording buffer enabled; the temporary matrices freed.
void setRecordingDefaults(HapticScene& scene);
// The state bound to the scheduler's servo callback.
void publishHapticState(HapticScene& scene);
