// hapticsim: the interactive haptic simulation.

#include "graphics/glHeaders.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/interactiveScene.h"
#include "config/sceneConfiguration.h"
#include "app/windowSetup.h"
#include "device/deviceSetup.h"
#include "device/hdApi.h"
#include "device/schedulerControl.h"
#include "device/simulatedDeviceSettings.h"
#include "io/fatalErrors.h"
#include "ui/display.h"
#include "ui/handleDriver.h"
#include "ui/uiScene.h"

namespace {

SceneConfiguration scene;
OptionString deviceName;
PanelVariables panelVariables;

// The program's name and the arguments after the configuration path go to
// the window toolkit.
std::vector<char*> toolkitArguments(int argc, char** argv, const CommandLine& commandLine) {
    std::vector<char*> args{argv[0]};
    for (int i = commandLine.firstToolkitArgument; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    return args;
}

// Without a trajectory, the simulated device follows the window's mouse and
// keys, from its fixed position.
void startHandleDriver(UiScene& ui) {
    SimulatedDeviceSettings settings;
    if (loadSimulatedDeviceSettings(kSimulatedDeviceSettingsPath, settings) != 0) return;
    if (settings.trajectoryFile != kNoFile) return;
    ui.handle.start(settings.fixedPosition, handleMmPerPixel(ui.camera->radius(), ui.scene.windowHeight,
                                                             ui.scene.virtualToPhysicalPositionFactor));
}

// On every exit from the main thread (a fatal error included), the servo
// thread ends before the objects it reads are destroyed.
void stopServoAtExit() { hdStopScheduler(); }

void bringUpDevice(UiScene& ui) {
    InitializedDevice device = initDevice(deviceName, scene.stopForUserENTERBeforeCalibration);
    ui.deviceOutputDOF = device.outputDOF;
    // The torque controls are enabled only for a device with 6 outputs:
    // their enabling condition reads the count stored in the state below.
    std::snprintf(panelVariables.alternativeRateLabel, sizeof panelVariables.alternativeRateLabel, "%0.f Hz",
                  scene.alternativeSchedulerRate);
    ui.state->switches.deviceOutputDOF.store(device.outputDOF);
    startHandleDriver(ui);
}

}  // namespace

int runApplication(int argc, char** argv) {
    CommandLine commandLine;
    if (int status = parseCommandLine(argc, argv, commandLine); status >= 0) return status;
    std::printf("Starting application.\n");

    const char* path = commandLine.configurationPath.c_str();
    std::printf("Loading scene configuration from %s.\n", path);
    readDeviceNameFile(deviceName);
    readSceneConfiguration(path, commandLine.developerMode, scene);

    PanelContext panelContext{scene, panelVariables, commandLine.developerMode};
    UiScene ui(scene, panelVariables, panelContext, commandLine.developerMode);
    setUiScene(&ui);
    std::vector<char*> toolkitArgs = toolkitArguments(argc, argv, commandLine);
    int toolkitArgc = static_cast<int>(toolkitArgs.size()) - 1;
    createGraphicsWindow(toolkitArgc, toolkitArgs.data(), ui);
    initGraphicsState(ui);
    createControlPanel(ui);

    static InteractiveScene interactive;
    assembleInteractiveScene(scene, interactive, ui, drawingHooks(scene, interactive, ui));
    bringUpDevice(ui);
    buildSphereLists();
    // The simulated object starts on the handle.
    ui.state->switches.snapObjectToDevice.store(1);
    scheduleServo();
    std::atexit(stopServoAtExit);
    glutMainLoop();
    return 0;
}

// An allocation that fails ends with a message and status 1, not an uncaught exception.
int main(int argc, char** argv) { return runReportingAllocationFailure(runApplication, argc, argv); }
