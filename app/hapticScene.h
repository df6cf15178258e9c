#pragma once
// The haptic half of the scene assembly: everything the servo loop needs,
// loaded from the files the scene configuration names, in the fixed order,
// with the loader messages. Each step is its own function over one struct of
// loaded data, so the interactive program can interleave its drawing steps
// (lighting, scene objects, snapshots, extra geometry, sound, the panel)
// between them in the order of the whole assembly; assembleHapticScene runs
// the haptic steps alone, as hapticsim-replay does. Every failure prints its
// message and ends the process with status 1.

#include <memory>
#include <vector>

#include "app/sceneConfiguration.h"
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
#include "ui/orbitCamera.h"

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

    BDTree tree;
    BDTreeRadiusCoefficients radiusCoefficients;
    std::unique_ptr<PaddedModalMatrix> normalCorrection;
    bool normalCorrectionAvailable = false;

    // The rigid object's initial transform (the camera map of the identity
    // device pose).
    float rigidObjectRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float rigidObjectPosition[3] = {};
};

// The steps, in the order they run (the numbers of the whole assembly).
void createCamera(const SceneConfiguration& config, HapticScene& scene);              // 2
void loadPointShell(const SceneConfiguration& config, HapticScene& scene);           // 4
void loadModalData(SceneConfiguration& config, HapticScene& scene);                  // 5
void buildIntegrator(const SceneConfiguration& config, HapticScene& scene);          // 7
void createHapticState(const SceneConfiguration& config, HapticScene& scene);        // 8
void loadContactGeometry(const SceneConfiguration& config, HapticScene& scene);      // 9
void deriveSceneCouplingParameters(SceneConfiguration& config, HapticScene& scene);  // 10
void loadBDTree(const SceneConfiguration& config, HapticScene& scene);               // 12 - 14
void loadNormalCorrection(const SceneConfiguration& config, HapticScene& scene);     // 15
void attachPointShell(const SceneConfiguration& config, HapticScene& scene);         // 16
void applySceneSwitches(const SceneConfiguration& config, HapticScene& scene);       // 17
void placeRigidObject(HapticScene& scene);                                           // 19
void loadNormals(const SceneConfiguration& config, HapticScene& scene);              // 20
void setRecordingDefaults(HapticScene& scene);                                       // 22
// The haptic values of the panel's apply-all (23) and the published state
// (24): the servo tick is bound to the scheduler callback.
void applyHapticControls(const SceneConfiguration& config, HapticScene& scene);
void publishHapticState(HapticScene& scene);

// All of the above in order.
void assembleHapticScene(SceneConfiguration& config, HapticScene& scene);

// The modes from which the fused force model is the faster one.
inline constexpr int kFusedForceModelFromModes = 30;
