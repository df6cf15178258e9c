/*
 * Fills the state that the servo and main threads share, then lets the main thread read it and
 * start or end a buffer run. Set-up follows an order: the point shell fixes the point count and
 * the reduced buffers' size, which the normals file and the copy-outs then rely on. After that,
 * switches travel as relaxed atomics, while poses, modal coordinates and contact lists are copied
 * out under their own mutexes. A buffer run is begun or ended by the main thread with the
 * scheduler stopped, because those steps touch buffers that no mutex guards.
 */
#include "servo/hapticState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "device/schedulerControl.h"
#include "geometry/distanceGrid.h"
#include "io/fatalErrors.h"
#include "io/fileHandle.h"
#include "io/matrixFile.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/pointNormal.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

HapticState::HapticState(const DeviceMap& map, float unitScale, int renderForces, int renderTorques)
    : deviceMap(map), tickMap(map.frame()), forceUnitScale(unitScale) {
    indexing.appliedLongitude = tickMap.longitude;
    switches.renderForces.store(renderForces, kRelaxed);
    switches.renderTorques.store(renderTorques, kRelaxed);
    const double dt = rate.timestep.load(kRelaxed);
    // Ring and mean start out consistent, both at the nominal timestep, so no period reads as zero
    // before the ticks have measured one.
    std::fill(std::begin(timing.period.ring), std::end(timing.period.ring), dt);
    timing.period.mean.store(dt, kRelaxed);
    defaultCouplingParameters(tickMap.positionScale, forceUnitScale, dt, coupling, limits);
    // Zero modes until a shell is attached: loops over r then do nothing, yet the buffers already
    // exist.
    reduced.allocate(0);
    displayQFloat_ = allocateAlignedFloats(static_cast<std::size_t>(reduced.paddedLength));
}

void HapticState::attachPointShell(int numPoints, const float* restPositions, const BDTree* tree,
                                   const BDTreeRadiusCoefficients* radiusCoefficients, int maxNumProcessedNodes,
                                   double lowRatio, const PaddedModalMatrix* pointShellModes,
                                   const PaddedModalMatrix* normalCorrection, ReducedNewmarkSolver* solver) {
    contactScene.numPoints = numPoints;
    contactScene.restPositions = restPositions;
    contactScene.modes = pointShellModes;
    contactScene.normalCorrection = normalCorrection;
    contactScene.radiusCoefficients = radiusCoefficients;
    integrator = solver;
    // Without a solver r is 0 and the shell stays rigid. The display copy is sized after this
    // call, since allocating is what sets paddedLength.
    reduced.allocate(solver != nullptr ? solver->r() : 0);
    displayQFloat_ = allocateAlignedFloats(static_cast<std::size_t>(reduced.paddedLength));
    if (tree == nullptr) return;
    contactScene.tree = tree;
    // Takes the scene as filled in above, so the point count and tree must be set first. Without a
    // tree neither this nor the node limit applies.
    traversal.attach(contactScene);
    setMaxNumProcessedNodes(maxNumProcessedNodes, lowRatio);
}

void HapticState::attachDistanceField(const DistanceGrid& grid, const float homePosition[3], bool withVoxmap) {
    // The state owns the field and the scene only borrows the pointer, which PointEvaluator
    // dereferences without a null check.
    field_ = std::make_unique<FastDistanceField>(grid);
    contactScene.field = field_.get();
    if (withVoxmap) {
        try {
            voxmap_ = std::make_unique<Voxmap>(grid, 8, 0.35);
        } catch (int code) {
            std::printf("Error initializing voxmap. Code: %d.\n", code);
            std::exit(1);
        }
        contactScene.voxmap = voxmap_.get();
        // Needs the voxmap pointer set just above; surface cells use the resulting voxel size to
        // find their centres.
        setVoxelSize(contactScene);
    }
    setInitialPose(homePosition);
}

// Takes no pose mutex, so it belongs before the servo starts. Per axis, with focus 2 and home 5
// the offset is 3: the object starts at 5 and the device at t + 3, so the two coincide when the
// map sends the device origin to the focus.
void HapticState::setInitialPose(const float homePosition[3]) {
    const DeviceMapFrame map = deviceMap.frame();
    const double* focus = map.focus;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, origin[3] = {0, 0, 0};
    float R[9], t[3];
    map.deviceToScene(identity, origin, R, t);
    for (int a = 0; a < 3; ++a) {
        poses.homeOffset[a] = static_cast<float>(homePosition[a] - focus[a]);
        poses.objectPosition[a] = static_cast<float>(focus[a] + poses.homeOffset[a]);
        poses.devicePosition[a] = t[a] + poses.homeOffset[a];
    }
    // Object and handle share one starting rotation, so the coupling begins without torque.
    std::copy(R, R + 9, poses.objectRotation);
    std::copy(R, R + 9, poses.deviceRotation);
    poses.objectQuaternion = quaternionFromMatrix(R);
}

void HapticState::loadPointShellNormals(const char* path) {
    FileHandle file(openFileOrExit(path, "r"));
    int count = 0;
    if (std::fscanf(file.get(), "%d\n", &count) != 1) {
        std::printf("Error reading num normals from the normals file (line 1).\n");
        std::exit(1);
    }
    // The count is checked against the attached shell, so attachPointShell must have run; it also
    // bounds the allocation below.
    assertEqualOrExit(count, contactScene.numPoints, 11);
    std::vector<float> normals(3 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        float* n = &normals[3 * static_cast<std::size_t>(i)];
        const bool read = std::fscanf(file.get(), "%f %f %f\n", &n[0], &n[1], &n[2]) == 3;
        // The %f conversion accepts "nan" and "inf", hence the finiteness test on top of the item
        // count.
        if (!read || !std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) {
            std::printf("Error reading normals file. Normal number: %d (line %d).\n", i, i + 1);
            std::exit(1);
        }
        for (int a = 0; a < 3; ++a) n[a] = -n[a];
    }
    // The scene's pointer is taken after the move, because the assignment replaces the vector's
    // storage.
    normals_ = std::move(normals);
    contactScene.normals = normals_.data();
}

// Locks treeMutex itself, and std::mutex is not recursive, so a caller must not already hold it.
void HapticState::setMaxNumProcessedNodes(int n, double lowRatio) {
    std::lock_guard lock(treeMutex);
    traversal.setMaxNumProcessedNodes(n, lowRatio);
}

int HapticState::setRenderForces(int v) {
    std::lock_guard lock(switchesMutex);
    switches.renderForces.store(v, kRelaxed);
    return v;
}

int HapticState::setRenderTorques(int v) {
    std::lock_guard lock(switchesMutex);
    switches.renderTorques.store(v, kRelaxed);
    return v;
}

void HapticState::setDeformationsEnabled(int v) {
    std::lock_guard lock(switchesMutex);
    deformable.deformationsEnabled.store(v, kRelaxed);
    if (v == 0) reduced.requestReset();
}

void HapticState::setRotationalDOFs(int v) {
    const int old = switches.rotationalDOFs.exchange(v, kRelaxed);
    // Compares on or off, not values: going from 1 to 2 stores the 2 but leaves couplingDOFs
    // alone, while 0 to 1 sets it to 6.
    if ((old != 0) == (v != 0)) return;
    coupling.couplingDOFs.store(v != 0 ? 6 : 3, kRelaxed);
}

void HapticState::copyReducedCoordinates(double* q) {
    std::lock_guard lock(modalMutex);
    std::copy(reduced.q.begin(), reduced.q.end(), q);
}

void HapticState::copyObjectPose(float position[3], float rotation[9]) {
    std::lock_guard lock(objectPoseMutex);
    std::copy(poses.objectPosition, poses.objectPosition + 3, position);
    std::copy(poses.objectRotation, poses.objectRotation + 9, rotation);
}

void HapticState::copyDevicePose(float position[3], float rotation[9]) {
    std::lock_guard lock(devicePoseMutex);
    std::copy(poses.devicePosition, poses.devicePosition + 3, position);
    std::copy(poses.deviceRotation, poses.deviceRotation + 9, rotation);
}

void HapticState::allocateContactLists(std::vector<int>& evaluated, std::vector<int>& contact) const {
    evaluated.assign(static_cast<std::size_t>(contactScene.numPoints), 0);
    contact.assign(static_cast<std::size_t>(contactScene.numPoints), 0);
}

void HapticState::copyContactLists(int* evaluated, int& numEvaluated, int* contact, int& numContact) {
    std::lock_guard lock(contactListMutex);
    // The counts are clamped to the size of the caller's arrays: with 1000 points, a count of 1200
    // copies 1000 entries.
    numEvaluated = std::min(traversal.displayEvaluatedCount, contactScene.numPoints);
    numContact = std::min(traversal.displayContactCount, contactScene.numPoints);
    std::copy_n(traversal.displayEvaluatedPoints.begin(), numEvaluated, evaluated);
    std::copy_n(traversal.displayContactPoints.begin(), numContact, contact);
}

void HapticState::currentNormal(int i, float out[3]) {
    // A shell without normals or an index out of range gives the zero vector, so callers must not
    // assume unit length.
    if (contactScene.normals == nullptr || i < 0 || i >= contactScene.numPoints) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    {
        // The lock covers just the conversion to floats; the normal is then computed from the
        // private copy without holding up the servo. That copy is one shared buffer, so two
        // threads must not call this at once.
        std::lock_guard lock(modalMutex);
        for (int j = 0; j < reduced.r; ++j) displayQFloat_[j] = static_cast<float>(reduced.q[j]);
    }
    const bool corrected = contactSettings.normalCorrection.load(kRelaxed) != 0;
    pointNormal(contactScene.normals, corrected ? contactScene.normalCorrection : nullptr, displayQFloat_.get(), i,
                out);
}

void HapticState::restartAfterRecording() {
    // Everything up to startScheduler relies on the servo being stopped: q and the integrator are
    // rewritten here without modalMutex.
    stopScheduler();
    if (recording.readBufferEnabled.load(kRelaxed))
        switches.snapObjectToDevice.store(1, kRelaxed);
    else
        recording.playbackLength = recording.recordingCapacity;
    if (integrator != nullptr) integrator->returnToRest();
    // The model has just been returned to rest, so a reset still pending would be redundant.
    reduced.resetRequested.store(false, kRelaxed);
    std::fill(reduced.q.begin(), reduced.q.end(), 0.0);
    std::fill_n(reduced.qFloat.get(), reduced.paddedLength, 0.0f);
    std::fill_n(reduced.qAbs.get(), reduced.paddedLength, 0.0f);
    recording.playbackIndex.store(0, kRelaxed);
    recording.running.store(true, kRelaxed);
    startScheduler();
}

void HapticState::finishRecording() {
    // The acquire pairs with the release in finishRecordingRun: seeing false here means the ending
    // thread's earlier writes are visible too.
    if (!recording.running.load(std::memory_order_acquire)) return;
    // The servo may be in the middle of a frame, or ending the run itself.
    const bool servoRunning = schedulerRunning();
    if (servoRunning) stopScheduler();
    // The servo may have ended the run between the check above and the stop; this call tests
    // running again, so the frames are not written twice.
    finishRecordingRun();
    if (servoRunning) startScheduler();
}

bool HapticState::finishRecordingRun() {
    if (!recording.running.load(kRelaxed)) return false;
    if (recording.writeBufferEnabled.load(kRelaxed)) {
        // The index may pass the capacity: at 120 with room for 100, 100 frames are written.
        const int frames = std::min(recording.playbackIndex.load(kRelaxed), recording.recordingCapacity);
        if (writeMatrixFloat(recording.writeBufferPath.c_str(), kFrameFloats, frames, recording.writeBuffer.data()) != 0)
            recording.writeFailed.store(true, kRelaxed);
    }
    if (recording.readBufferEnabled.load(kRelaxed)) {
        // These setters lock switchesMutex, so the caller must not hold it.
        setRenderForces(0);
        setRenderTorques(0);
    }
    recording.readBufferEnabled.store(false, kRelaxed);
    recording.writeBufferEnabled.store(false, kRelaxed);
    // Last: the main thread may refill the buffers once it sees the run over.
    recording.running.store(false, std::memory_order_release);
    return true;
}
