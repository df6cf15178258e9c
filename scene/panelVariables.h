#pragma once
// The control panel's own variables (those that are not scene parameters)
// and what its callbacks act on.

#include <span>

#include "config/sceneConfiguration.h"

class HapticState;
class ReducedNewmarkSolver;
class ModalSoundFilter;
struct ServoRateTargets;
struct DeformableFieldScene;

inline constexpr int kPanelTextSize = 256;

struct PanelVariables {
    int gracefulDegradation = 1;
    int temporalCoherence = 1;
    int rotationalDOFs = 1;
    int displayBDTree = 0;
    int displayDistanceFieldBox = 0;
    int displayContactInfo = 0;
    int displayForcesAndTorques = 1;
    int useVoxmap = 0;
    int enableReadBuffer = 0;
    int enableWriteBuffer = 0;
    char readBufferName[kPanelTextSize] = "readBuffer";
    char writeBufferName[kPanelTextSize] = "writeBuffer";
    int playbackForces = 0;
    int schedulerRateChoice = 0;
    int maxRenderedNodeLevel = 0;
    char alternativeRateLabel[32] = "2000 Hz";

    // Sound, with a sound configuration.
    float decayTimeScaling = 1.0f;
    float amplitudeScaling = 1.0f;

    // Derived read-outs and their two static texts.
    float effectiveStiffness = 0.0f;
    float halfVoxelForce = 0.0f;
    float maxLinearForce = -1.0f;
    char stiffnessText[kPanelTextSize] = "Effective stiffness [N/mm]:";
    char forceText[kPanelTextSize] = "Half voxel force [N]:";
};

// The sound filters the panel re-tunes and silences.
struct SoundControls {
    std::span<ModalSoundFilter> filters;
    std::span<const double> decayTimes;
    double lastAppliedDecayScaling = 1.0;
};

// Everything a callback reaches. The scene assembly fills the pointers
// before any control is drawn or applied.
struct PanelContext {
    SceneConfiguration& scene;
    PanelVariables& panel;
    bool developerMode = false;
    HapticState* state = nullptr;
    ReducedNewmarkSolver* integrator = nullptr;
    ServoRateTargets* rateTargets = nullptr;
    SoundControls* sound = nullptr;  // null without a sound configuration
    // The held object's field, its integrator and the values its panel
    // section edits (those of its configuration file); null outside the
    // deformable distance field mode.
    DeformableFieldScene* deformableField = nullptr;
};
