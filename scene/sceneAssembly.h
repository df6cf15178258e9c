#pragma once
// The scene assembly, in its one order, for both programs: hapticsim runs it
// with its drawing steps as hooks, hapticsim-replay (and the tests) without
// them. Each hook may be empty. Every failure prints its message and ends the
// process with status 1.

#include <functional>

#include "config/sceneConfiguration.h"
#include "scene/hapticScene.h"
#include "scene/panelVariables.h"
#include "scene/soundSetup.h"

// The drawing steps, each run at its place in the order.
struct SceneHooks {
    std::function<void()> loadLighting;            // before the camera
    std::function<void()> loadRigidObject;         // after the camera
    std::function<void()> createDeformableObject;  // once the modes are loaded
    std::function<void()> createHeldObject;        // once a deformable distance field is loaded
    std::function<void()> createSnapshots;         // once the coupling parameters stand
    std::function<void()> loadExtraGeometry;       // once the switches are in the state
    std::function<void()> placeRigidObject;        // once its first transform is known
};

// What the assembly loads and builds; it lives until the process exits.
struct AssembledScene {
    HapticScene haptic;
    SoundScene sound;
    SoundControls soundControls;
};

// Loads every file the configuration names, builds the shared state, fills
// `context` (state, integrator, sound), applies every setting once and
// publishes the state for the servo callback.
void assembleScene(SceneConfiguration& config, AssembledScene& scene, PanelContext& context,
                   const SceneHooks& hooks = {});
