/*
 * Loads two option files through OptionFile: the device name, without which the process ends, and
 * the scene settings, which are registered, read, printed, range-checked and then completed with
 * derived flags, in that order.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/sceneConfiguration.h"

void readDeviceNameFile(char* deviceName) {
    const std::string path = std::string(kConfigFolder) + "phantomName.txt";
    OptionFile file;
    file.registerOption("phantomName", deviceName);
    if (file.readOptionFile(path.c_str()) != 0) {
        std::printf("Error accessing/parsing file %s.\n", path.c_str());
        std::exit(1);
    }
    file.printOptionValues();
}

void readSceneConfiguration(const char* path, bool developerMode, SceneConfiguration& scene) {
    OptionFile file;
    registerSceneKeys(file, scene, developerMode);
    file.readOptionFile(path);  // errors are reported; the defaults stand in
    file.printOptionValues();
    checkSceneKeyRanges(file, scene, developerMode, path);

    // Must come before kWall is reset: the default -0.000001 gives false, while an explicit 0
    // counts as given.
    scene.kWallGiven = scene.kWall >= 0.0f;
    if (!scene.kWallGiven) scene.kWall = 0.0f;
    scene.deformableDistanceFieldMode = std::strcmp(scene.deformableDistanceFieldConfigFilename, kNoFile) != 0;
    scene.soundSimulation = std::strcmp(scene.soundConfigFilename, kNoFile) != 0;
}
