// The one table of scene keys: name, destination, default and valid range,
// in the order in which they are registered, printed and checked.

#include "config/sceneConfiguration.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace {

// Tag for a key without a default; it makes registerKey choose registerOption instead of
// registerOptionalOption.
struct Required {};
using Destination = std::variant<int*, float*, double*, char*>;
using Default = std::variant<Required, int, float, double, const char*>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The values in which the simulation means something. Strings have none.
struct Range {
    double low = -kInf, high = kInf;
    bool lowOpen = false;       // the low end itself is outside
    bool zeroOutside = false;   // a factor: any value but 0
    bool limited = false;       // false: any finite value (or a string)

    // NaN fails a limited range, because its comparisons are false, and -0.0 counts as zero, so
    // nonZero() refuses it too. Without limited, the bounds and the other flags have no effect.
    bool holds(double v) const {
        if (!limited) return true;
        if (zeroOutside && v == 0.0) return false;
        // lowOpen concerns the low end only; the high end belongs to the range. positive() refuses
        // 0 where atLeast(0) accepts it, and between(0, 1) accepts 1 but refuses 1.5.
        return (lowOpen ? v > low : v >= low) && v <= high;
    }
    // "[0.001, inf)", "(0, inf)", "[0, 1]", "(-inf, 0) or (0, inf)".
    std::string text() const {
        // Leaving out zero splits the range into two intervals, so the text is fixed. It matches
        // nonZero(), the one maker that sets zeroOutside; narrower bounds combined with that flag
        // would not show here.
        if (zeroOutside) return "(-inf, 0) or (0, inf)";
        auto end = [](double v) {
            char s[32];
            // Ten significant digits keep 1.000001, the upper bound of
            // maxNumProcessedNodesLowRatio, readable; plain %G has six and would print it as 1.
            std::snprintf(s, sizeof s, "%.10G", v);
            return std::string(std::isinf(v) ? (v < 0 ? "-inf" : "inf") : s);
        };
        return (lowOpen || std::isinf(low) ? "(" : "[") + end(low) + ", " + end(high) + (std::isinf(high) ? ")" : "]");
    }
};

// The initialisers are positional: low, high, lowOpen, zeroOutside, limited. The final true
// switches checking on; a range built without it accepts any value, whatever its bounds.
Range between(double low, double high) { return {low, high, false, false, true}; }
Range atLeast(double low) { return between(low, kInf); }
Range positive() { return {0.0, kInf, true, false, true}; }
Range nonZero() { return {-kInf, kInf, false, true, true}; }
// The keys that use this are ints, so the closed interval admits exactly 0 and 1; a 2 is refused.
Range onOff() { return between(0, 1); }
// limited stays false, so rows that name no range go unchecked. kWall relies on this, because its
// negative values mean that it was not given.
const Range kAny{};

// One row of the table. The destination points into the SceneConfiguration passed to sceneKeys, so
// a row is usable only while that object lives. Its pointer type also decides how the value is
// registered and printed.
struct SceneKey {
    const char* name;
    Destination destination;
    Default value;
    Range range = kAny;
};

// T comes from the destination's pointer type. The default must hold exactly that type, or
// std::get throws std::bad_variant_access: a float key needs 1.0f, since 1.0 would be stored as a
// double and 1 as an int.
template <class T>
int registerKey(OptionFile& file, const char* name, T* destination, const Default& value) {
    if (std::holds_alternative<Required>(value)) return file.registerOption(name, destination);
    // Decided at compile time, because for char the other branch would ask Default for a char
    // alternative, which it lacks, and would not compile.
    if constexpr (std::is_same_v<T, char>)
        return file.registerOptionalOption(name, destination, std::get<const char*>(value));
    else
        return file.registerOptionalOption(name, destination, std::get<T>(value));
}

// Stiffnesses, frequencies, velocities and damping keep the lower bounds of
// the panel's spinners, so a file cannot set what the panel would refuse.
std::vector<SceneKey> sceneKeys(SceneConfiguration& scene, bool developerMode) {
    // Static because the lightingConfigFilename row keeps only the c_str() pointer; a local string
    // would be gone by the time the returned rows are used.
    static const std::string defaultLighting = std::string(kConfigFolder) + "default.lighting";
    const Required required;
    return {
        {"windowWidth", &scene.windowWidth, 800, between(1, 16384)},
        {"windowHeight", &scene.windowHeight, 800, between(1, 16384)},
        {"rigidObjectFilename", scene.rigidObjectFilename, required},
        {"distanceFieldFilename", scene.distanceFieldFilename, required},
        {"deformableObjectFilename", scene.deformableObjectFilename, required},
        {"binaryDeformableObjectFile", &scene.binaryDeformableObjectFile, 0, onOff()},
        {"deformablePointShellFilename", scene.deformablePointShellFilename, required},
        {"nestedPointTreeFilename", scene.nestedPointTreeFilename, kNoFile},
        {"modesFilename", scene.modesFilename, kNoFile},
        {"pointShellModesFilename", scene.pointShellModesFilename, kNoFile},
        {"pointShellNormalCorrectionFilename", scene.pointShellNormalCorrectionFilename, kNoFile},
        {"cubicPolynomialFilename", scene.cubicPolynomialFilename, kNoFile},
        {"dampingMassCoef", &scene.dampingMassCoef, required, atLeast(0)},
        {"dampingStiffnessCoef", &scene.dampingStiffnessCoef, required, atLeast(0)},
        {"deformableObjectCompliance", &scene.deformableObjectCompliance, required, atLeast(0)},
        {"baseFrequency", &scene.baseFrequency, required, atLeast(0.01)},
        {"kVC", &scene.kVC, required, atLeast(0.001)},
        {"forceToTorqueFactor", &scene.forceToTorqueFactor, 1.0f, atLeast(0)},
        {"renderedTorqueStiffness", &scene.renderedTorqueStiffness, 15.27f, atLeast(0)},
        // Negative: not given (the coupling stiffness stands in); 0 is kept
        // until the panel edits it.
        {"kWall", &scene.kWall, -0.000001f},
        {"maxVelocity", &scene.maxVelocity, required, atLeast(1)},
        {"maxAngularVelocity", &scene.maxAngularVelocity, required, atLeast(1)},
        {"staticDamping", &scene.staticDamping, 0.5f, between(0, 1)},
        {"enableForces", &scene.enableForces, 1, onOff()},
        {"enableTorques", &scene.enableTorques, 1, onOff()},
        {"enableForceSafetySwitch", &scene.enableForceSafetySwitch, developerMode ? 1 : 0, onOff()},
        {"enableNestedTree", &scene.enableNestedTree, 1, onOff()},
        {"enableVCSaturation", &scene.enableVCSaturation, 1, onOff()},
        {"maxVoxelPenetrationDepth", &scene.maxVoxelPenetrationDepth, 0.5f, atLeast(0.01)},
        {"rigidSimulation", &scene.rigidSimulation, 0, onOff()},
        {"maxNumProcessedNodes", &scene.maxNumProcessedNodes, required, atLeast(1)},
        {"maxNumProcessedNodesLowRatio", &scene.maxNumProcessedNodesLowRatio, 0.85, between(0, 1.000001)},
        {"cameraRadius", &scene.cameraRadius, 17.5, positive()},
        {"focusPositionX", &scene.focusPositionX, 0.0},
        {"focusPositionY", &scene.focusPositionY, 0.0},
        {"focusPositionZ", &scene.focusPositionZ, 0.0},
        {"cameraLongitude", &scene.cameraLongitude, -60.0},
        // The camera's own limit when it is turned.
        {"cameraLattitude", &scene.cameraLattitude, 20.0, between(-89, 89)},
        {"backgroundColorR", &scene.backgroundColorR, 255, between(0, 255)},
        {"backgroundColorG", &scene.backgroundColorG, 255, between(0, 255)},
        {"backgroundColorB", &scene.backgroundColorB, 255, between(0, 255)},
        {"alternativeSchedulerRate", &scene.alternativeSchedulerRate, 2000.0, atLeast(1)},
        {"renderWireframe", &scene.renderWireframe, 1, onOff()},
        {"pointShellNormalsFilename", scene.pointShellNormalsFilename, kNoFile},
        {"extraSceneGeometry", scene.extraSceneGeometry, kNoFile},
        {"extraSceneGeometryEnableTextureMap", &scene.extraSceneGeometryEnableTextureMap, 0, onOff()},
        {"virtualObjectHomePos[0]", &scene.virtualObjectHomePos[0], required},
        {"virtualObjectHomePos[1]", &scene.virtualObjectHomePos[1], required},
        {"virtualObjectHomePos[2]", &scene.virtualObjectHomePos[2], required},
        // The device-to-scene map divides by it; a negative one mirrors.
        {"virtualToPhysicalPositionFactor", &scene.virtualToPhysicalPositionFactor, required, nonZero()},
        {"lightingConfigFilename", scene.lightingConfigFilename, defaultLighting.c_str()},
        {"renderOnGPU", &scene.renderOnGPU, 1, onOff()},
        {"renderManipulandum", &scene.renderManipulandum, 1, onOff()},
        {"enableDeformations", &scene.enableDeformations, 1, onOff()},
        {"stopForUserENTERBeforeCalibration", &scene.stopForUserENTERBeforeCalibration, 0, onOff()},
        {"enableDeformableDistanceField", &scene.enableDeformableDistanceField, 0, onOff()},
        {"deformableDistanceFieldConfigFilename", scene.deformableDistanceFieldConfigFilename, kNoFile},
        {"soundConfigFilename", scene.soundConfigFilename, kNoFile},
    };
}

// The value behind a numeric destination, and its text as the listing prints it.
struct Number {
    double value;
    std::string text;
};

// For numeric rows only: a char* destination would reach the last std::get and throw
// std::bad_variant_access. checkSceneKeyRanges avoids this by skipping unlimited ranges first, so
// a string row must be left without a range.
Number numberAt(const Destination& destination) {
    char s[64];
    if (auto* i = std::get_if<int*>(&destination)) {
        std::snprintf(s, sizeof s, "%d", **i);
        return {static_cast<double>(**i), s};
    }
    if (auto* f = std::get_if<float*>(&destination)) {
        std::snprintf(s, sizeof s, "%G", **f);
        return {**f, s};
    }
    const double d = *std::get<double*>(destination);
    std::snprintf(s, sizeof s, "%G", d);
    return {d, s};
}

}  // namespace

// The rows are gone after the loop, but key names are literals and string defaults are literals or
// static, so those pointers stay valid. The generic lambda passes each destination on with its own
// pointer type, which fixes T in registerKey.
void registerSceneKeys(OptionFile& file, SceneConfiguration& scene, bool developerMode) {
    for (const SceneKey& key : sceneKeys(scene, developerMode))
        std::visit([&](auto* destination) { registerKey(file, key.name, destination, key.value); },
                   key.destination);
}

double sceneKeyLowerLimit(const char* name) {
    static SceneConfiguration unused{};
    for (const SceneKey& key : sceneKeys(unused, false))
        if (std::string(key.name) == name) return key.range.low;
    std::printf("Error: no scene key %s.\n", name);
    std::abort();
}

// Call it after the file is read, as it examines the values now stored behind the destinations.
// Rows are taken in table order and the first value outside its range ends the process, so one key
// is reported per run: a staticDamping of 1.5 is reported with [0, 1].
void checkSceneKeyRanges(const OptionFile& file, SceneConfiguration& scene, bool developerMode, const char* path) {
    for (const SceneKey& key : sceneKeys(scene, developerMode)) {
        // A required key the file did not give was reported by the reader;
        // the scene assembly then fails on what is missing.
        if (!key.range.limited || !file.given(key.name)) continue;
        const Number n = numberAt(key.destination);
        if (key.range.holds(n.value)) continue;
        std::printf("Error: the value %s of key %s in %s is outside its range %s.\n", n.text.c_str(), key.name, path,
                    key.range.text().c_str());
        std::exit(1);
    }
}
