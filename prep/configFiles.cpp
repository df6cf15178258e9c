/*
 * Builds the text files that describe a scene, each from a list of key and value strings that one
 * writer puts on disk. The entry functions only assemble pairs, from constants and from the scene
 * settings, and touch no file. writeConfigurationFiles picks the paths, creates the folder and
 * hands each list to writeOptionFile. Errors travel as strings: empty means success, and the first
 * failure stops the files after it. What was written before a failure stays, so the folder can
 * then hold a partial set.
 */
#include "prep/configFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "io/fileHandle.h"

namespace {
// Gives nine significant digits without trailing zeros: 0.25 becomes "0.25" and 0.00001 becomes
// "1e-05", so whatever reads the value has to accept an exponent. The longest finite result, such
// as -1.23456789e-308, has 16 characters and fits the buffer.
std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// Switches are spelled true and false here, while the scene configuration uses 1 and 0. The six
// keys of a light share its index, _0 or _1.
OptionEntries lightingEntries() {
    // A key light from the upper front right and a fill light from the left.
    return {{"globalAmbientIntensity", "0.2"}, {"localViewer", "true"}, {"twoSidedLighting", "false"},
            {"enableAmbientTerm", "true"},     {"enableDiffuseTerm", "true"}, {"enableSpecularTerm", "true"},
            {"lightEnabled_0", "true"},        {"position_0_X", "1"},   {"position_0_Y", "2"},
            {"position_0_Z", "3"},             {"position_0_DIR", "0"}, {"lightIntensity_0", "0.8"},
            {"lightEnabled_1", "true"},        {"position_1_X", "-2"},  {"position_1_Y", "1"},
            {"position_1_Z", "1"},             {"position_1_DIR", "0"}, {"lightIntensity_1", "0.4"}};
}

OptionEntries simulatedDeviceEntries() {
    // The window's mouse and keys drive the handle; the demo trajectory is a
    // separate file the user can name here instead of __none.
    return {{"modelName", "PHANTOM Device"}, {"driverVersion", "4.2"}, {"outputDOF", "6"},
            {"calibrationStyle", "1"},       {"trajectoryFile", "__none"}, {"loopTrajectory", "0"},
            {"fixedPositionX", "0"},         {"fixedPositionY", "0"},   {"fixedPositionZ", "0"},
            {"maxForce", "8.5"},             {"thermalTimeConstant", "20"}, {"ratedForce", "3"},
            {"ratedTorque", "200"}};
}

// The number of simulated frequencies is capped at ten but never exceeds the modes there are: 25
// sound modes write 10, and 4 write 4.
OptionEntries soundEntries(int numSoundModes) {
    return {{"modesFilename", "sound.modes"},
            {"FEMNearestNeighborsFilename", "sound.nearestNeighbors"},
            {"frequenciesFilename", "sound.frequencies"},
            {"desiredLowestFrequency", "200"},
            {"modalAmplitudesFilename", "sound.amplitudes"},
            {"soundDecayTimesFilename", "sound.decayTimes"},
            {"decayTimeScaling", "1"},
            {"amplitudeScaling", "1"},
            {"numSimulatedFrequencies", std::to_string(std::min(numSoundModes, 10))}};
}
}  // namespace

// Nothing is escaped: a key and its value take one line each, so a line break inside either would
// shift the lines after it.
std::string writeOptionFile(const std::string& path, const std::string& comment, const OptionEntries& entries) {
    // Mode "w" empties an existing file at once, so a failure further down leaves a shortened
    // file, not the previous one.
    FileHandle f(std::fopen(path.c_str(), "w"));
    if (!f) return "cannot open " + path + " for writing";
    bool ok = std::fprintf(f.get(), "# %s\n", comment.c_str()) > 0;
    // After one failed print, ok stays false and the && skips the remaining prints.
    for (const auto& [key, value] : entries) ok = ok && std::fprintf(f.get(), "*%s\n%s\n", key.c_str(), value.c_str()) > 0;
    // Output is buffered, so a full disk may show up only at the flush; without this check such a
    // file would count as written.
    if (!ok || std::fflush(f.get()) != 0) return "cannot write " + path;
    return {};
}

// Copies the haptic values as they are, so they must already be derived: a default of -1 left in
// the settings would be written as -1. The damping ratio has no key here and acts only through the
// two damping coefficients.
OptionEntries sceneConfigurationEntries(const SceneSettings& s) {
    const SceneLayout& l = s.layout;
    const HapticParameters& h = s.haptics;
    // The names tool.obj, tool.dist and ddf.config match those writeDeformableTool writes, so a
    // rename has to be made in both places. The distance field's switch and its file name follow
    // one flag: 1 with ddf.config, or 0 with __none.
    return {{"windowWidth", "800"},
            {"windowHeight", "800"},
            {"rigidObjectFilename", "tool.obj"},
            {"distanceFieldFilename", "tool.dist"},
            {"deformableObjectFilename", "deformable.obj"},
            {"binaryDeformableObjectFile", "0"},
            {"deformablePointShellFilename", "pointShell.obj"},
            {"nestedPointTreeFilename", "pointShell.bdtree"},
            {"modesFilename", "deformable.U"},
            {"pointShellModesFilename", "pointShell.U"},
            {"pointShellNormalCorrectionFilename", "pointShell.normalCorrection"},
            {"cubicPolynomialFilename", "deformable.cubic"},
            {"dampingMassCoef", number(h.dampingMassCoef)},
            {"dampingStiffnessCoef", number(h.dampingStiffnessCoef)},
            {"deformableObjectCompliance", number(h.compliance)},
            {"baseFrequency", number(s.baseFrequency)},
            {"kVC", number(h.kVC)},
            {"forceToTorqueFactor", "1"},
            {"renderedTorqueStiffness", "15.27"},
            {"kWall", number(h.kWall)},
            {"maxVelocity", "500"},
            {"maxAngularVelocity", "360"},
            {"staticDamping", "0.5"},
            {"enableForces", "1"},
            {"enableTorques", "1"},
            {"enableForceSafetySwitch", "0"},
            {"enableNestedTree", "1"},
            {"enableVCSaturation", "1"},
            {"maxVoxelPenetrationDepth", number(h.maxVoxelPenetrationDepth)},
            {"rigidSimulation", "0"},
            {"maxNumProcessedNodes", std::to_string(s.maxNumProcessedNodes)},
            {"maxNumProcessedNodesLowRatio", "0.85"},
            {"cameraRadius", number(l.cameraRadius)},
            {"focusPositionX", number(l.focus.x)},
            {"focusPositionY", number(l.focus.y)},
            {"focusPositionZ", number(l.focus.z)},
            {"cameraLongitude", number(l.cameraLongitude)},
            {"cameraLattitude", number(l.cameraLatitude)},
            {"backgroundColorR", "255"},
            {"backgroundColorG", "255"},
            {"backgroundColorB", "255"},
            {"alternativeSchedulerRate", "2000"},
            {"renderWireframe", "1"},
            {"pointShellNormalsFilename", "pointShell.normals"},
            {"extraSceneGeometry", "__none"},
            {"extraSceneGeometryEnableTextureMap", "0"},
            {"virtualObjectHomePos[0]", number(l.home.x)},
            {"virtualObjectHomePos[1]", number(l.home.y)},
            {"virtualObjectHomePos[2]", number(l.home.z)},
            {"virtualToPhysicalPositionFactor", number(l.virtualToPhysicalPositionFactor())},
            {"lightingConfigFilename", "configFiles/default.lighting"},
            {"renderOnGPU", "1"},
            {"renderManipulandum", "1"},
            {"enableDeformations", "1"},
            {"stopForUserENTERBeforeCalibration", "0"},
            {"enableDeformableDistanceField", s.deformableDistanceField ? "1" : "0"},
            {"deformableDistanceFieldConfigFilename", s.deformableDistanceField ? "ddf.config" : "__none"},
            {"soundConfigFilename", s.withSound ? "sound.config" : "__none"}};
}

std::string writeConfigurationFiles(const std::string& dir, const SceneSettings& settings, int numSoundModes) {
    std::error_code ec;
    // Also creates dir itself when it is missing, and a folder that already exists is no error.
    // Passing ec turns a file system failure into a returned message instead of an exception.
    std::filesystem::create_directories(dir + "/configFiles", ec);
    if (ec) return "cannot create " + dir + "/configFiles: " + ec.message();
    std::string error = writeOptionFile(dir + "/scene.config", "Scene made by hapticsim-prep.",
                                        sceneConfigurationEntries(settings));
    // Each later step runs only while error is empty, so the message returned belongs to the first
    // file that failed.
    if (error.empty())
        error = writeOptionFile(dir + "/configFiles/phantomName.txt", "Name of the haptic device.",
                                {{"phantomName", "Default PHANTOM"}});
    if (error.empty())
        error = writeOptionFile(dir + "/configFiles/default.lighting", "Lights of the scene.", lightingEntries());
    if (error.empty())
        error = writeOptionFile(dir + "/configFiles/simulatedDevice.txt",
                                "The simulated device; demoTrajectory.matrix may replace __none.",
                                simulatedDeviceEntries());
    // Tests the same flag as soundConfigFilename in the scene configuration, so that key names
    // sound.config just when this step is due.
    if (error.empty() && settings.withSound)
        error = writeOptionFile(dir + "/sound.config", "Modal sound of the deformable object.",
                                soundEntries(numSoundModes));
    return error;
}
