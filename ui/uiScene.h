#pragma once
// What the window callbacks (display, idle, keys, mouse, panel) work on:
// the drawn objects, the shared state, the camera, the snapshots and the
// user interface's own switches. The application fills it during start-up;
// it lives until the process exits.

#include <memory>
#include <optional>
#include <vector>

#include "device/motorTemperatureCheck.h"
#include "graphics/groundPlane.h"
#include "mesh/boundingBox.h"
#include "ui/controlPanel.h"
#include "ui/frameDump.h"
#include "ui/graphicsBuffer.h"
#include "ui/handleDriver.h"
#include "scene/panelVariables.h"
#include "ui/simulationSnapshot.h"

class HapticState;
class OrbitCamera;
class Lighting;
class SceneObject;
class SceneObjectRigid;
class SceneObjectReduced;
class PaddedModalMatrix;
class BDTree;

// The drawing switches of the keys.
struct DisplayToggles {
    bool axes = false;
    bool deformableObject = true;
    bool rigidObject = true;
    bool distanceFieldVertices = false;
    bool domains = false;
    bool nodePoints = false;
    bool nodeNormals = false;
    bool contacts = false;
};

struct UiScene {
    UiScene(SceneConfiguration& scene, PanelVariables& panel, PanelContext& panelContext, bool developerMode);

    SceneConfiguration& scene;
    PanelVariables& panel;
    PanelContext& panelContext;
    bool developerMode;
    int graphicsWindow = 0;
    std::unique_ptr<ControlPanel> controlPanel;

    // The scene, filled by the scene assembly.
    Lighting* lighting = nullptr;
    OrbitCamera* camera = nullptr;
    double nearDistance = 0.1, farDistance = 1000.0;
    SceneObjectRigid* rigidObject = nullptr;
    SceneObject* pointShellObject = nullptr;
    SceneObjectReduced* deformableObject = nullptr;
    SceneObjectReduced* heldObject = nullptr;  // deformable distance field mode: the rigid object deformed
    bool heldObjectOnGPU = false;
    SceneObject* extraGeometry = nullptr;
    HapticState* state = nullptr;
    const PaddedModalMatrix* pointShellModes = nullptr;
    const float* restPositions = nullptr;  // 3 per point-shell point
    const BDTree* tree = nullptr;
    BoundingBox fieldBox;
    std::optional<GroundPlane> ground;  // placed at the first frame, below the deformable object
    unsigned sphereList = 0, wireSphereList = 0;

    // Per frame.
    std::unique_ptr<SimulationSnapshot> snapshot;
    std::unique_ptr<GraphicsBuffer> graphicsBuffer;
    std::vector<int> evaluatedPoints, contactPoints;  // the contact display's copies
    std::vector<int> spherePoints;
    std::vector<float> sphereRadii;
    std::vector<float> deformedPoints;  // 3 per point-shell point
    // The domains' proxies (3 floats each) and gradients (9), one tick's.
    std::vector<std::vector<float>> domainPositions, domainGradients;

    // Status and switches.
    DisplayToggles toggles;
    bool schedulerStopped = false;
    bool paused = false;
    bool normalsDumpRequested = false;
    FrameDump frameDump;
    FrameCapture frameCapture;
    MotorTemperatureMonitor temperatureMonitor;
    int deviceOutputDOF = 6;

    // Graphics-rate statistics.
    int framesSinceUpdate = 0;
    double lastUpdateSeconds = 0.0;

    HandleDriver handle;
};

// The process's one scene for the window callbacks.
UiScene& uiScene();
void setUiScene(UiScene* scene);
