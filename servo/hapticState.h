#pragma once
// The one object the servo thread and the main thread share: parameters,
// poses, the reduced model's buffers, contact buffers, statistics, the
// force ramp, the recording buffers and eight mutexes. Created once by the
// scene assembly and never destroyed.
//
// It lives in servo/ rather than app/ because the servo tick works on it and
// servo/ must not depend on app/. Each stage of the tick touches its own
// member struct; values crossing threads without a mutex are relaxed
// atomics; the mutexes guard only the copies named at each member.

#include <memory>
#include <mutex>
#include <vector>

#include "device/deviceMap.h"
#include "device/forceRamp.h"
#include "device/servoRate.h"
#include "servo/contactResult.h"
#include "servo/contactScene.h"
#include "servo/contactSettings.h"
#include "servo/couplingParameters.h"
#include "servo/deformableDistanceField.h"
#include "servo/deformableStep.h"
#include "servo/poses.h"
#include "servo/recording.h"
#include "servo/reducedModelBuffers.h"
#include "servo/servoStatistics.h"
#include "servo/soundData.h"
#include "servo/switches.h"
#include "servo/traversalBuffers.h"
#include "servo/virtualCouplingSvd.h"

class DistanceGrid;

class ReducedNewmarkSolver;

class HapticState {
public:
    // Sets the initial values, the temperature factors and the default
    // coupling parameters.
    HapticState(const DeviceMap& deviceMap, float forceUnitScale, int renderForces, int renderTorques);
    HapticState(const HapticState&) = delete;
    HapticState& operator=(const HapticState&) = delete;

    // --- Set-up (main thread, before the servo runs) ---

    // Stores the references, sizes the reduced-model buffers for the
    // integrator's r and, with a tree, the traversal buffers, then applies
    // setMaxNumProcessedNodes. restPositions: 3 floats per point.
    void attachPointShell(int numPoints, const float* restPositions, const BDTree* tree,
                          const BDTreeRadiusCoefficients* radiusCoefficients, int maxNumProcessedNodes,
                          double lowRatio, const PaddedModalMatrix* pointShellModes,
                          const PaddedModalMatrix* normalCorrection, ReducedNewmarkSolver* integrator);
    // Builds the servo copy of the field (and the voxel map with 8 bits per
    // cell and offset 0.35 when asked; its failure prints "Error
    // initializing voxmap. Code: %d.\n" and exits with status 1) and sets
    // the initial pose for the home position.
    void attachDistanceField(const DistanceGrid& grid, const float homePosition[3], bool withVoxmap);
    // Deformable distance field mode instead of attachDistanceField: builds
    // the servo copy of every domain (the first domain's field is the one
    // the all-points evaluation reads while the field is off), sizes the
    // field's reduced model for numModes, sets the initial pose and marks
    // the field ready. The domains and the integrator outlive the state.
    void attachDeformableDistanceField(const std::vector<const DistanceFieldDomain*>& domains, int numModes,
                                       ReducedNewmarkSolver* fieldIntegrator, const float homePosition[3]);
    // Stores the sound mesh's modes and the nearest-neighbour table (both
    // outlive the state) and sizes the two per-mode arrays, zero.
    void attachSound(const PaddedModalMatrix* soundModes, const int* nearestNeighbours);
    // Reads the normals file: a count line equal to the number of points,
    // then one "x y z" line per normal, stored negated. Errors exit with
    // status 1.
    void loadPointShellNormals(const char* path);

    // --- Parameter setters (main thread, any time) ---

    void setMaxNumProcessedNodes(int n, double lowRatio);
    int setRenderForces(int v);
    int setRenderTorques(int v);
    // v = 0 asks the servo to return the integrator to rest at its next tick.
    void setDeformationsEnabled(int v);
    // Without a deformable distance field the flag stays 0. Otherwise, under
    // switchesMutex, the flag becomes v; 0 asks the servo to return the
    // field's integrator to rest, 1 switches the voxel map off (also in
    // *useVoxmapControl when given). Returns the flag.
    int setDeformableDistanceFieldEnabled(int v, int* useVoxmapControl);
    // The servo keeps the effective rotation continuous across the switch
    // at the first tick that sees it.
    void setRotationalDOFs(int v);

    // --- Copy-outs (main thread, each under its mutex) ---

    void copyReducedCoordinates(double* q);  // r doubles
    void copyDeformableFieldCoordinates(double* q2);  // the field's modes, doubles
    void copyObjectPose(float position[3], float rotation[9]);
    void copyDevicePose(float position[3], float rotation[9]);
    // Copies up to the point count into each list (one entry per point-shell
    // point, see allocateContactLists).
    void copyContactLists(int* evaluated, int& numEvaluated, int* contact, int& numContact);
    void allocateContactLists(std::vector<int>& evaluated, std::vector<int>& contact) const;

    // The normal of point i as the display shows it: corrected for the
    // deformation when normal correction is on, normalised.
    void currentNormal(int i, float out[3]);

    // Stops the scheduler, prepares the buffer run (a replay snaps the
    // object to the device; a recording alone runs for the capacity),
    // returns the model to rest and starts the scheduler again.
    void restartAfterRecording();
    // Ends an active buffer run (see finishRecordingRun) from the main
    // thread: a running scheduler is stopped first, so the servo is not
    // writing the run while it ends, and started again afterwards.
    void finishRecording();
    // Ends an active buffer run exactly once, whichever thread asks: writes
    // the recorded frames when the write buffer is on, turns the output off
    // after a replay and clears the run's flags. Returns whether this call
    // ended it. Called by the servo tick, or by a caller that runs the ticks
    // itself; the buffers must not be written meanwhile.
    bool finishRecordingRun();

    int numModes() const { return reduced.r; }
    int numPoints() const { return contactScene.numPoints; }
    bool hasVoxmap() const { return voxmap_ != nullptr; }
    const FastDistanceField* distanceField() const { return contactScene.field; }

    // --- Members, by concern ---

    const DeviceMap& deviceMap;
    // The servo's copy of the map for the current tick: the pose is mapped
    // in and the output mapped back with the same map.
    DeviceMapFrame tickMap;
    const float forceUnitScale;
    ReducedNewmarkSolver* integrator = nullptr;

    ContactScene contactScene;        // what contact reads
    ContactSettings contactSettings;
    TraversalBuffers traversal;       // treeMutex
    ReducedModelBuffers reduced;      // q under modalMutex
    DeformableSettings deformable;
    ContactResult contact;            // this tick's, servo only

    CouplingParameters coupling;
    CouplingSvdStart couplingSvdStart;  // servo only
    StepLimits limits;
    ServoRate rate;
    Switches switches;
    ForceRamp ramp;

    Poses poses;  // device pose under devicePoseMutex, object pose under objectPoseMutex
    WorkspaceIndexing indexing;
    ServoTiming timing;
    ContactStatistics statistics;
    DeviceOutput output;
    RecordingBuffers recording;
    // The held object's deformable distance field; null outside that mode.
    // Its display copy of the proxies is taken under servoMutex.
    std::unique_ptr<DeformableDistanceField> deformableField;
    SoundData sound;  // with a sound configuration

    std::mutex treeMutex, objectPoseMutex, devicePoseMutex, switchesMutex, modalMutex, contactListMutex,
        servoMutex, spareMutex;

private:
    void setInitialPose(const float homePosition[3]);

    std::unique_ptr<FastDistanceField> field_;
    std::unique_ptr<Voxmap> voxmap_;
    std::vector<float> normals_;
    // The main thread's padded copy of q for currentNormal, taken under
    // modalMutex: the servo rewrites its own every tick.
    AlignedFloats displayQFloat_;
};
