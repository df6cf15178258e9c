// The one table of scene keys: name, destination and default, in the order
// in which they are registered, printed and checked.

#include "app/sceneConfiguration.h"

#include <string>
#include <variant>

namespace {

// Marks a key without a default. A SceneKey whose value holds this tag is registered through
// registerOption, the others through registerOptionalOption with their value.
struct Required {};
using Destination = std::variant<int*, float*, double*, char*>;
using Default = std::variant<Required, int, float, double, const char*>;

// One row of the table. The type held by `value` must be Required or match the destination: int
// for int*, float for float*, double for double*, const char* for char*. The compiler does not
// check the pairing. Writing 17 instead of 17.5 for a double key would store an int, and
// std::get<double> would throw std::bad_variant_access when the keys are registered.
struct SceneKey {
    const char* name;
    Destination destination;
    Default value;
};

template <class T>
int registerKey(OptionFile& file, const char* name, T* destination, const Default& value) {
    // Tested before any std::get, because a Required value holds none of the types asked for
    // below.
    if (std::holds_alternative<Required>(value)) return file.registerOption(name, destination);
    // The choice has to be made at compile time. For T = char, the other branch would ask for
    // std::get<char>, which does not compile because char is not an alternative of Default; a
    // string's default is held as const char* instead.
    if constexpr (std::is_same_v<T, char>)
        return file.registerOptionalOption(name, destination, std::get<const char*>(value));
    else
        return file.registerOptionalOption(name, destination, std::get<T>(value));
}

}  // namespace

// Registration only hands over pointers into `scene`; the values arrive when the option file is
// read. The scene must therefore stay at the same address until then. A new key needs a member in
// SceneConfiguration and one row here, placed where it should appear in the printed list.
void registerSceneKeys(OptionFile& file, SceneConfiguration& scene, bool developerMode) {
    // Static, so that the c_str() pointer used as a default in the table stays valid after this
    // function returns. The string is built once, on the first call.
    static const std::string defaultLighting = std::string(kConfigFolder) + "default.lighting";
    const Required required;
    // Built anew on each call, since the rows hold addresses within this `scene` and one default
    // depends on developerMode: enableForceSafetySwitch is 1 with it and 0 without. File name
    // members are arrays that decay to char*, so they take no &, unlike the numbers.
    const SceneKey keys[] = {
        {"windowWidth", &scene.windowWidth, 800},
        {"windowHeight", &scene.windowHeight, 800},
        {"rigidObjectFilename", scene.rigidObjectFilename, required},
        {"distanceFieldFilename", scene.distanceFieldFilename, required},
        {"deformableObjectFilename", scene.deformableObjectFilename, required},
        {"binaryDeformableObjectFile", &scene.binaryDeformableObjectFile, 0},
        {"deformablePointShellFilename", scene.deformablePointShellFilename, required},
        {"nestedPointTreeFilename", scene.nestedPointTreeFilename, kNoFile},
        {"modesFilename", scene.modesFilename, kNoFile},
        {"pointShellModesFilename", scene.pointShellModesFilename, kNoFile},
        {"pointShellNormalCorrectionFilename", scene.pointShellNormalCorrectionFilename, kNoFile},
        {"cubicPolynomialFilename", scene.cubicPolynomialFilename, kNoFile},
        {"dampingMassCoef", &scene.dampingMassCoef, required},
        {"dampingStiffnessCoef", &scene.dampingStiffnessCoef, required},
        {"deformableObjectCompliance", &scene.deformableObjectCompliance, required},
        {"baseFrequency", &scene.baseFrequency, required},
        {"kVC", &scene.kVC, required},
        {"forceToTorqueFactor", &scene.forceToTorqueFactor, 1.0f},
        {"renderedTorqueStiffness", &scene.renderedTorqueStiffness, 15.27f},
        {"kWall", &scene.kWall, -0.000001f},
        {"maxVelocity", &scene.maxVelocity, required},
        {"maxAngularVelocity", &scene.maxAngularVelocity, required},
        {"staticDamping", &scene.staticDamping, 0.5f},
        {"enableForces", &scene.enableForces, 1},
        {"enableTorques", &scene.enableTorques, 1},
        {"enableForceSafetySwitch", &scene.enableForceSafetySwitch, developerMode ? 1 : 0},
        {"enableNestedTree", &scene.enableNestedTree, 1},
        {"enableVCSaturation", &scene.enableVCSaturation, 1},
        {"maxVoxelPenetrationDepth", &scene.maxVoxelPenetrationDepth, 0.5f},
        {"rigidSimulation", &scene.rigidSimulation, 0},
        {"maxNumProcessedNodes", &scene.maxNumProcessedNodes, required},
        {"maxNumProcessedNodesLowRatio", &scene.maxNumProcessedNodesLowRatio, 0.85},
        {"cameraRadius", &scene.cameraRadius, 17.5},
        {"focusPositionX", &scene.focusPositionX, 0.0},
        {"focusPositionY", &scene.focusPositionY, 0.0},
        {"focusPositionZ", &scene.focusPositionZ, 0.0},
        {"cameraLongitude", &scene.cameraLongitude, -60.0},
        {"cameraLattitude", &scene.cameraLattitude, 20.0},
        {"backgroundColorR", &scene.backgroundColorR, 255},
        {"backgroundColorG", &scene.backgroundColorG, 255},
        {"backgroundColorB", &scene.backgroundColorB, 255},
        {"alternativeSchedulerRate", &scene.alternativeSchedulerRate, 2000.0},
        {"renderWireframe", &scene.renderWireframe, 1},
        {"pointShellNormalsFilename", scene.pointShellNormalsFilename, kNoFile},
        {"extraSceneGeometry", scene.extraSceneGeometry, kNoFile},
        {"extraSceneGeometryEnableTextureMap", &scene.extraSceneGeometryEnableTextureMap, 0},
        {"virtualObjectHomePos[0]", &scene.virtualObjectHomePos[0], required},
        {"virtualObjectHomePos[1]", &scene.virtualObjectHomePos[1], required},
        {"virtualObjectHomePos[2]", &scene.virtualObjectHomePos[2], required},
        {"virtualToPhysicalPositionFactor", &scene.virtualToPhysicalPositionFactor, required},
        {"lightingConfigFilename", scene.lightingConfigFilename, defaultLighting.c_str()},
        {"renderOnGPU", &scene.renderOnGPU, 1},
        {"renderManipulandum", &scene.renderManipulandum, 1},
        {"enableDeformations", &scene.enableDeformations, 1},
        {"stopForUserENTERBeforeCalibration", &scene.stopForUserENTERBeforeCalibration, 0},
        {"enableDeformableDistanceField", &scene.enableDeformableDistanceField, 0},
        {"deformableDistanceFieldConfigFilename", scene.deformableDistanceFieldConfigFilename, kNoFile},
        {"soundConfigFilename", scene.soundConfigFilename, kNoFile},
    };

    // The visit turns the pointer type held in each row into the template argument of registerKey.
    // For cameraRadius it finds a double*, so T is double and the default is read as the double
    // 17.5; for maxVelocity the Required tag leads to registerOption instead. The loop keeps the
    // table's order.
    for (const SceneKey& key : keys)
        std::visit([&](auto* destination) { registerKey(file, key.name, destination, key.value); },
                   key.destination);
}
