/*
 * Loads and connects the data of the haptic simulation, one step per function, with HapticScene
 * carrying results from step to step. The camera and state come before the contact geometry and
 * the coupling, and the point shell fixes the point count that modes, tree and normal correction
 * are checked or sized with. A rigid object takes the same path with zero modes, so later steps
 * need few special cases. Pointers given to the state refer to objects the scene owns. Binding the
 * servo callback comes last, once the state is filled.
 */
#include "scene/hapticScene.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/tuningConstants.h"
#include "device/schedulerControl.h"
#include "geometry/loadDistanceGrid.h"
#include "geometry/radiusCorrectionStartup.h"
#include "io/fatalErrors.h"
#include "io/matrixFile.h"
#include "mesh/objVertexFloats.h"
#include "scene/deformableFieldScene.h"
#include "scene/reducedModelSetup.h"
#include "servo/hapticServoTick.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr double kPi = 3.14159265358979323846;

bool isNone(const char* path) { return std::strcmp(path, kNoFile) == 0; }

std::vector<double> toDoubles(const std::vector<float>& values) { return {values.begin(), values.end()}; }

}  // namespace

void createCamera(const SceneConfiguration& c, HapticScene& scene) {
    const double focus[3] = {c.focusPositionX, c.focusPositionY, c.focusPositionZ}, up[3] = {0, 1, 0};
    // The configuration gives angles in degrees and the camera works in radians. The position
    // scale is the inverse of the configured factor, so a factor of 4 gives 0.25.
    scene.camera = std::make_unique<OrbitCamera>(c.cameraRadius, c.cameraLongitude * kPi / 180.0,
                                                 c.cameraLattitude * kPi / 180.0, focus, up,
                                                 tuning::kCameraTurnSpeedRad,
                                                 1.0 / c.virtualToPhysicalPositionFactor);
    // Both distances follow the configured radius, not the one reached by later zooming.
    scene.nearClip = tuning::kNearClipPerRadius * c.cameraRadius;
    scene.farClip = tuning::kFarClipPerRadius * c.cameraRadius;
}

void loadPointShell(const SceneConfiguration& c, HapticScene& scene) {
    scene.restPositions = readObjVertexFloatsOrExit(c.deformablePointShellFilename, false);
    // Three floats per point. The later size checks rest on this count, so this step precedes the
    // modal data.
    scene.numPoints = static_cast<int>(scene.restPositions.size() / 3);
}

// The configuration is writable because a rigid scene switches deformations off in it, and
// applySceneSwitches later reads that value.
void loadModalData(SceneConfiguration& c, HapticScene& scene) {
    const int N = scene.numPoints;
    if (c.rigidSimulation != 0) {
        scene.r = 0;
        c.enableDeformations = 0;
        // With no mode matrix to give the number of vertices, it is taken from the mesh file
        // itself.
        const int vertices = static_cast<int>(readObjVertexFloatsOrExit(c.deformableObjectFilename, false).size() / 3);
        scene.U = std::make_unique<ModalMatrix>(vertices, 0, nullptr);
        scene.pointShellModes = std::make_unique<PaddedModalMatrix>(N, 0, nullptr);
    } else {
        int m = 0, r = 0;
        std::vector<float> modes;
        readMatrixFloatOrExit(c.modesFilename, m, r, modes);
        const std::vector<double> U = toDoubles(modes);
        scene.U = std::make_unique<ModalMatrix>(m / 3, r, U.data());
        scene.r = r;
        if (isNone(c.pointShellModesFilename))
            exitWithMessage("Error: the configuration file did not specify the pointshell modes.");
        int rows = 0, columns = 0;
        std::vector<float> pointShellModes;
        readMatrixFloatOrExit(c.pointShellModesFilename, rows, columns, pointShellModes);
        // The shell's modes must have three rows per point and as many columns as the mesh has
        // modes, since one set of reduced coordinates drives both. The last argument differs so
        // the two checks can be told apart.
        assertEqualOrExit(rows, 3 * N, 21);
        assertEqualOrExit(columns, r, 22);
        // This double copy is for loadBDTree, and setRecordingDefaults frees it afterwards.
        scene.pointShellModesDouble = toDoubles(pointShellModes);
        scene.pointShellModes = std::make_unique<PaddedModalMatrix>(N, r, pointShellModes.data());
    }
    scene.q.assign(static_cast<std::size_t>(scene.r), 0.0);
}

void buildIntegrator(const SceneConfiguration& c, HapticScene& scene) {
    ReducedModel model;
    // A rigid object passes a null polynomial name together with r = 0.
    buildReducedModel(scene.r, c.rigidSimulation == 0 ? c.cubicPolynomialFilename : nullptr, c.modesFilename,
                      c.dampingMassCoef, c.dampingStiffnessCoef, c.baseFrequency, model);
    // Moving the unique_ptrs leaves the objects at their addresses, so pointers held between them
    // stay valid.
    scene.cubic = std::move(model.cubic);
    scene.stiffness = std::move(model.stiffness);
    scene.forceModel = std::move(model.forceModel);
    scene.integrator = std::move(model.integrator);
}

void createHapticState(const SceneConfiguration& c, HapticScene& scene) {
    scene.state = std::make_unique<HapticState>(*scene.camera, 1.0f, c.enableForces, c.enableTorques);
    HapticState& s = *scene.state;
    s.switches.vcSaturation.store(c.enableVCSaturation, kRelaxed);
    // Saturation covers 6 degrees of freedom with rotation enabled and 3 without. When it is off,
    // the state's own initial value stands.
    if (c.enableVCSaturation != 0) s.coupling.couplingDOFs.store(s.switches.rotationalDOFs.load() ? 6 : 3);
}

void loadContactGeometry(const SceneConfiguration& c, HapticScene& scene) {
    if (c.deformableDistanceFieldMode) {
        // This mode replaces the rigid field entirely, so the cell check and the rigid attach
        // below are skipped. The loader has already attached its own domains to the state.
        scene.deformableField = loadDeformableDistanceField(c, *scene.state);
        scene.fieldBox = scene.deformableField->box;
        return;
    }
    std::printf("Loading distance field from %s...\n", c.distanceFieldFilename);
    std::unique_ptr<DistanceGrid> grid = loadDistanceGridOfEitherKind(c.distanceFieldFilename);
    if (grid == nullptr) {
        std::printf("Error loading the distance field from %s.\n", c.distanceFieldFilename);
        std::exit(1);
    }
    const auto& spacing = grid->gridSpacing();
    const double x = spacing[0], y = spacing[1], z = spacing[2];
    // Compares the y and z spacing with x as a relative difference: 1.0 against 1.02 gives 0.02.
    // One resolution serves all three axes, so equal spacing also means a cubic box.
    if (std::fabs(y - x) / x > tuning::kCubicCellTolerance || std::fabs(z - x) / x > tuning::kCubicCellTolerance) {
        std::printf("Error: the distance field appears to have a non-cubic bounding box.\n");
        std::printf("gridX: %G gridY: %G gridZ: %G\n", x, y, z);
        std::exit(1);
    }
    const int n = grid->resolution();
    std::printf("Distance field loaded. Resolution is %d x %d x %d .\n", n, n, n);
    const auto& lo = grid->boxMin();
    const auto& hi = grid->boxMax();
    scene.fieldBox = BoundingBox(Vec3d{lo[0], lo[1], lo[2]}, Vec3d{hi[0], hi[1], hi[2]});
    std::printf("Distance field bounding box is: ");
    scene.fieldBox.Print();
    std::printf("\n");
    // The grid is local and destroyed on return, so the state must take what it needs from it
    // during this call.
    scene.state->attachDistanceField(*grid, c.virtualObjectHomePos, true);
}

void deriveSceneCouplingParameters(SceneConfiguration& c, HapticScene& scene) {
    // An omitted wall stiffness falls back to kVC. This must happen before the inputs are gathered
    // below, and it is written back to the configuration.
    if (!c.kWallGiven) c.kWall = c.kVC;
    HapticState& s = *scene.state;
    const FastDistanceField* field = s.distanceField();
    // The voxel edge is the box width over the resolution, so width 2 at resolution 256 gives
    // 0.0078125. It is 0 when the state has no distance field, which is why the geometry must be
    // loaded first.
    const float voxelSize =
        field != nullptr ? (field->boxMax()[0] - field->boxMin()[0]) / static_cast<float>(field->resolution()) : 0.0f;
    const CouplingInputs in{c.kVC, c.kWall, c.forceToTorqueFactor, c.renderedTorqueStiffness, c.maxVelocity,
                            c.maxAngularVelocity, c.maxVoxelPenetrationDepth};
    deriveCouplingParameters(in, scene.camera->positionScale(), s.forceUnitScale, s.rate.timestep.load(), voxelSize,
                             s.coupling, s.limits);
}

void loadBDTree(const SceneConfiguration& c, HapticScene& scene) {
    try {
        // A missing name joins the load failures in the handler below and is reported as code 1.
        // Only int exceptions are caught here.
        if (isNone(c.nestedPointTreeFilename)) throw 1;
        scene.tree.load(c.nestedPointTreeFilename);
    } catch (int code) {
        std::printf("Error loading %s. Exception code %d .\n", c.nestedPointTreeFilename, code);
        std::exit(1);
    }
    // Needs the double modes, so it must run before setRecordingDefaults clears them. A rigid
    // object passes null with zero columns.
    loadOrGenerateRadiusCoefficients(scene.tree, c.nestedPointTreeFilename,
                                     scene.r > 0 ? scene.pointShellModesDouble.data() : nullptr, 3 * scene.numPoints,
                                     scene.r, scene.radiusCoefficients);
}

void loadNormalCorrection(const SceneConfiguration& c, HapticScene& scene) {
    const int N = scene.numPoints;
    if (c.rigidSimulation != 0) {
        // A matrix with no columns stands in for the correction, so a rigid scene has a real
        // object to pass on and counts as having the correction available.
        scene.normalCorrection = std::make_unique<PaddedModalMatrix>(N, 0, nullptr);
        scene.normalCorrectionAvailable = true;
        return;
    }
    std::printf("Initializing large deformation normal correction...\n");
    // Without a file the pointer stays null and the flag false, and applySceneSwitches then turns
    // the correction off.
    if (isNone(c.pointShellNormalCorrectionFilename)) return;
    int rows = 0, columns = 0;
    std::vector<float> values;
    readMatrixFloatOrExit(c.pointShellNormalCorrectionFilename, rows, columns, values);
    assertEqualOrExit(rows / 3, N, 101);
    assertEqualOrExit(columns, scene.r, 102);
    // rows / 3 = N lets up to two extra rows through; the matrix takes 3N.
    assertEqualOrExit(rows, 3 * N, 101);
    scene.normalCorrection = std::make_unique<PaddedModalMatrix>(N, scene.r, values.data());
    scene.normalCorrectionAvailable = true;
}

void attachPointShell(const SceneConfiguration& c, HapticScene& scene) {
    std::printf("Setting up tree traversal datastructures...\n");
    // The tree, coefficients, modes, correction and integrator go in by address. They must be
    // loaded by now, and the scene must keep them alive while the state uses them.
    scene.state->attachPointShell(scene.numPoints, scene.restPositions.data(), &scene.tree, &scene.radiusCoefficients,
                                  c.maxNumProcessedNodes, c.maxNumProcessedNodesLowRatio, scene.pointShellModes.get(),
                                  scene.normalCorrection.get(), scene.integrator.get());
}

void applySceneSwitches(const SceneConfiguration& c, HapticScene& scene) {
    HapticState& s = *scene.state;
    s.setDeformationsEnabled(c.enableDeformations);
    // The configured switch counts only if the traversal was attached, so this step follows
    // attachPointShell.
    s.contactSettings.useBDTree.store(s.traversal.attached() ? c.enableNestedTree : 0, kRelaxed);
    s.contactSettings.normalCorrection.store(scene.normalCorrectionAvailable ? 1 : 0, kRelaxed);
    s.deformable.compliance.store(c.deformableObjectCompliance, kRelaxed);
    // The field has its own compliance, read from its own configuration file, and it exists only
    // in deformable distance field mode.
    if (scene.deformableField != nullptr && s.deformableField != nullptr)
        s.deformableField->compliance.store(scene.deformableField->config.deformableObjectCompliance, kRelaxed);
}

void placeRigidObject(HapticScene& scene) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    scene.camera->deviceToScene(identity, origin, scene.rigidObjectRotation, scene.rigidObjectPosition);
}

void loadNormals(const SceneConfiguration& c, HapticScene& scene) {
    if (isNone(c.pointShellNormalsFilename)) exitWithMessage("Error: pointshell normal file not specified.\n");
    HapticState& s = *scene.state;
    s.loadPointShellNormals(c.pointShellNormalsFilename);
    // The load call returns nothing that is checked here, so the pointer shows whether normals
    // arrived. They are switched on only after that.
    if (s.contactScene.normals == nullptr)
        exitWithMessage("Error: cannot enable point shell normals without the normals being initialized.");
    s.contactSettings.useNormals.store(1, kRelaxed);
}

void setRecordingDefaults(HapticScene& scene) {
    RecordingBuffers& rec = scene.state->recording;
    rec.readBufferEnabled.store(false, kRelaxed);
    rec.writeBufferEnabled.store(false, kRelaxed);
    rec.writeBufferPath = "writeBuffer";
    scene.pointShellModesDouble.clear();
    // clear() keeps the capacity, so shrink_to_fit() is what asks for the memory back.
    scene.pointShellModesDouble.shrink_to_fit();
}

// The callback receives a raw pointer, so the scene's state must outlive the binding.
void publishHapticState(HapticScene& scene) { bindServoTick(hapticServoTickCallback, scene.state.get()); }
