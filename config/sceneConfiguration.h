#pragma once
// The scene parameters, named after their configuration keys. One instance
// lives for the whole process; the control panel edits it in place.

#include "io/optionFile.h"

using OptionString = char[kOptionStringSize];

struct SceneConfiguration {
    int windowWidth, windowHeight;
    OptionString rigidObjectFilename, distanceFieldFilename, deformableObjectFilename;
    int binaryDeformableObjectFile;
    OptionString deformablePointShellFilename, nestedPointTreeFilename, modesFilename;
    OptionString pointShellModesFilename, pointShellNormalCorrectionFilename, cubicPolynomialFilename;
    float dampingMassCoef, dampingStiffnessCoef, deformableObjectCompliance, baseFrequency;
    float kVC, forceToTorqueFactor, renderedTorqueStiffness, kWall;
    float maxVelocity, maxAngularVelocity, staticDamping;
    int enableForces, enableTorques, enableForceSafetySwitch, enableNestedTree, enableVCSaturation;
    float maxVoxelPenetrationDepth;
    int rigidSimulation, maxNumProcessedNodes;
    double maxNumProcessedNodesLowRatio;
    double cameraRadius, focusPositionX, focusPositionY, focusPositionZ, cameraLongitude, cameraLattitude;
    int backgroundColorR, backgroundColorG, backgroundColorB;
    double alternativeSchedulerRate;
    int renderWireframe;
    OptionString pointShellNormalsFilename, extraSceneGeometry;
    int extraSceneGeometryEnableTextureMap;
    float virtualObjectHomePos[3];
    float virtualToPhysicalPositionFactor;
    OptionString lightingConfigFilename;
    int renderOnGPU, renderManipulandum, enableDeformations, stopForUserENTERBeforeCalibration;
    int enableDeformableDistanceField;
    OptionString deformableDistanceFieldConfigFilename, soundConfigFilename;

    // Derived right after reading.
    bool kWallGiven;               // false: the scene assembly sets kWall to kVC
    bool deformableDistanceFieldMode;
    bool soundSimulation;
};

// The value of a file-name key that names no file.
inline constexpr const char* kNoFile = "__none";
// Folder of the device-name file and of the default lighting file.
inline constexpr const char* kConfigFolder = "configFiles/";

// Registers every scene key on `file`, in the fixed order, with its default.
void registerSceneKeys(OptionFile& file, SceneConfiguration& scene, bool developerMode);

// Ends the process with status 1, after a message naming the key, its value,
// `path` and the range, when a numeric key holds a value outside the range
// in which the simulation means something.
void checkSceneKeyRanges(const OptionFile& file, SceneConfiguration& scene, bool developerMode, const char* path);

// The value nearest to `value` within the range of the numeric scene key
// `key`: what the panel keeps an edited value to, so the panel and the file
// accept the same values. A value that only a factor's zero puts outside is
// returned as it is.
double nearestInSceneKeyRange(const char* key, double value);

template <class T>
void keepInSceneKeyRange(const char* key, T& value) {
    value = static_cast<T>(nearestInSceneKeyRange(key, value));
}

// Reads configFiles/phantomName.txt into `deviceName`; a missing or malformed
// file ends the process with status 1.
void readDeviceNameFile(char* deviceName);

// Reads the scene file at `path` and prints the settings. Errors in the file
// are reported and reading goes on with the defaults; a value outside its
// key's range ends the process with status 1.
void readSceneConfiguration(const char* path, bool developerMode, SceneConfiguration& scene);
