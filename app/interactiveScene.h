#pragma once
// The whole scene assembly of the interactive program: the haptic steps
// shared with hapticsim-replay, with the drawing steps, the sound and the
// control panel between them in the fixed order.

#include "app/hapticScene.h"
#include "app/sceneDrawing.h"
#include "app/soundSetup.h"
#include "ui/uiScene.h"

struct InteractiveScene {
    HapticScene haptic;
    SceneDrawing drawing;
    SoundScene sound;
    SoundControls soundControls;
    std::unique_ptr<ServoRateTargets> rateTargets;
};

// Loads everything, fills the window callbacks' scene, applies every panel
// value once and publishes the state for the servo callback.
void assembleInteractiveScene(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui);
