#pragma once
// The interactive program's scene assembly: the shared order of
// sceneAssembly.h with the drawing steps as its hooks, then what the window
// callbacks and the control panel reach.

#include "app/sceneDrawing.h"
#include "scene/sceneAssembly.h"
#include "ui/uiScene.h"

struct InteractiveScene {
    AssembledScene assembled;
    SceneDrawing drawing;
    std::unique_ptr<ServoRateTargets> rateTargets;
};

// The drawing steps: lighting, drawn objects, snapshots, extra geometry and
// the drawn rigid object's first placement.
SceneHooks drawingHooks(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui);

// Loads everything (with `hooks` at their places; without them nothing is
// drawn, as in the tests), applies every setting once, publishes the state
// for the servo callback and fills the window callbacks' scene.
void assembleInteractiveScene(SceneConfiguration& config, InteractiveScene& scene, UiScene& ui,
                              const SceneHooks& hooks);
