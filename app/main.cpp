// hapticsim: the interactive haptic simulation.

#include <cstdio>

#include "app/commandLine.h"
#include "app/sceneConfiguration.h"

namespace {

SceneConfiguration scene;
OptionString deviceName;

}  // namespace

int main(int argc, char** argv) {
    CommandLine commandLine;
    if (int status = parseCommandLine(argc, argv, commandLine); status >= 0) return status;
    std::printf("Starting application.\n");

    const char* path = commandLine.configurationPath.c_str();
    std::printf("Loading scene configuration from %s.\n", path);
    readDeviceNameFile(deviceName);
    readSceneConfiguration(path, commandLine.developerMode, scene);

    // The windows, the scene assembly and the servo loop join the start-up
    // here as they are built.
    std::printf("The graphics window, scene assembly and servo loop are not built yet; stopping after the configuration.\n");
    return 0;
}
