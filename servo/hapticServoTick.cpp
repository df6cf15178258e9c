/*
 * Runs one complete cycle of the haptic loop inside a device frame. The device pose, live or
 * replayed, is mapped into the scene; contact is evaluated at the object's current pose; the
 * deformable models are stepped; the coupling moves the object; and the resulting wrench goes back
 * to the device. The stages pass their results through the shared state, so their order matters:
 * contact sees the deformation of the tick before, and the wrench is computed after the object has
 * moved. Holding the button ends the cycle early with zero output.
 */
#include "servo/hapticServoTick.h"

#include <algorithm>
#include <mutex>

#include "device/hdApi.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/contactEvaluation.h"
#include "servo/deformableModels.h"
#include "servo/deviceCommand.h"
#include "servo/hapticState.h"
#include "servo/objectMotion.h"
#include "servo/virtualCoupling.h"
#include "servo/workspaceIndexing.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// tickStart is set first because the later stage times are measured from it. The rate is the
// reciprocal of the mean period: a mean of 0.001 s gives 1000 Hz.
void startTiming(ServoTiming& timing) {
    timing.tickStart = ServoTiming::Clock::now();
    const double t = std::chrono::duration<double>(ServoTiming::Clock::now() - timing.programStart).count();
    const double period = t - timing.lastTickTime;
    timing.lastTickTime = t;
    timing.period.addAdvancingFirst(period);
    timing.tickCount.fetch_add(1, kRelaxed);
    timing.servoRate.store(1.0 / timing.period.mean.load(kRelaxed), kRelaxed);
}

void recordSchedulerStamp(ServoTiming& timing, double stamp) { timing.schedulerStamp.addAdvancingFirst(stamp); }

// The device API takes output only between hdBeginFrame and hdEndFrame, so call this inside the
// frame.
void sendOutput(const float force[3], const float torque[3]) {
    hdSetFloatv(HD_CURRENT_FORCE, force);
    hdSetFloatv(HD_CURRENT_TORQUE, torque);
}

// The effective transform mapped into the scene and published.
void publishDevicePose(HapticState& s, const float R[9], const float p[3]) {
    float Rs[9], ps[3];
    s.tickMap.deviceToScene(R, p, Rs, ps);
    // The mapping is done before locking, so readers are held up only for the copy. The home
    // offset is added after the mapping because it is in scene coordinates.
    std::lock_guard lock(s.devicePoseMutex);
    for (int a = 0; a < 3; ++a) s.poses.devicePosition[a] = ps[a] + s.poses.homeOffset[a];
    std::copy(Rs, Rs + 9, s.poses.deviceRotation);
}

// q and -q are the same rotation; keeping w non-negative picks the one that turns the shorter way.
// An error of 270 degrees has w = cos(135 deg) = -0.71 and is flipped to 90 degrees about the
// opposite axis.
Quaternion orientationError(const Quaternion& object, const Quaternion& device) {
    Quaternion e = object * conj(device);
    if (e.w < 0.0f) e = {-e.w, -e.x, -e.y, -e.z};
    return e;
}

// A snapshot of the object's pose before this tick's motion. tickCount already includes this tick,
// as startTiming() has run.
ContactTick contactTick(const HapticState& s) {
    ContactTick tick{};
    std::copy(s.poses.objectRotation, s.poses.objectRotation + 9, tick.objectRotation);
    std::copy(s.poses.objectPosition, s.poses.objectPosition + 3, tick.objectPosition);
    tick.tickCount = s.timing.tickCount.load(kRelaxed);
    tick.maxStepDisplacement = s.limits.maxStepDisplacement.load(kRelaxed);
    tick.maxStepAngle = s.limits.maxStepAngle.load(kRelaxed);
    return tick;
}

// The values are matched to CouplingConfig's members by position, and neighbouring floats swapped
// by mistake would still compile. Each is loaded on its own, so a panel change in progress can
// show old and new values together for one tick.
CouplingConfig couplingConfig(const HapticState& s, bool rotational) {
    const CouplingParameters& c = s.coupling;
    return {c.couplingStiffness.load(kRelaxed),
            c.couplingTorqueStiffness.load(kRelaxed),
            s.switches.vcSaturation.load(kRelaxed) != 0,
            c.maxCouplingForce.load(kRelaxed),
            c.couplingSaturationDistance.load(kRelaxed),
            c.staticDamping.load(kRelaxed),
            s.limits.maxStepDisplacement.load(kRelaxed),
            s.limits.maxStepAngle.load(kRelaxed),
            rotational};
}

void publishContactStatistics(HapticState& s) {
    const ContactResult& r = s.contact;
    ContactStatistics& st = s.statistics;
    st.pointsInContact.store(r.pointsInContact, kRelaxed);
    st.minDistance.store(r.minDistance, kRelaxed);
    st.nodesExpanded.store(r.nodesExpanded, kRelaxed);
    st.pointsEvaluated.store(r.pointsEvaluated, kRelaxed);
    st.contactMean.addAdvancingAfter(r.pointsInContact);
    st.evaluatedMean.addAdvancingAfter(r.childNodesEvaluated);
}

// One frame of the write buffer; the run ends after its last frame.
void recordFrame(HapticState& s, const float T[16], const DeviceCommand& command, bool traversed, double stamp) {
    RecordingBuffers& rec = s.recording;
    const int index = rec.playbackIndex.load(kRelaxed);
    float* frame = rec.writeBufferEnabled.load(kRelaxed) ? rec.writeFrame(index) : nullptr;
    if (frame != nullptr) {
        const ContactResult& r = s.contact;
        std::copy(T, T + 16, frame + kFrame::deviceTransform);
        // Records the output before the enable switches, so a run made with forces switched off
        // still holds the computed values.
        std::copy(command.force, command.force + 3, frame + kFrame::force);
        std::copy(command.torque, command.torque + 3, frame + kFrame::torque);
        // Without a tree traversal this tick the count is recorded as 0.
        frame[kFrame::nodesExpanded] = traversed ? static_cast<float>(r.nodesExpanded) : 0.0f;
        frame[kFrame::childNodesEvaluated] = static_cast<float>(r.childNodesEvaluated);
        frame[kFrame::pointsInContact] = static_cast<float>(r.pointsInContact);
        frame[kFrame::minDistance] = r.minDistance;
        frame[kFrame::schedulerStamp] = static_cast<float>(stamp);
        // Stored counting from one: level 0 is written as 1.
        frame[kFrame::renderedLevel] = static_cast<float>(s.traversal.renderedLevel.load(kRelaxed) + 1);
    }
    // Advances even when nothing was written, so that a run that only replays also reaches its
    // end. With a playbackLength of 1000, the tick at index 999 stores 1000 and finishes the run.
    rec.playbackIndex.store(index + 1, kRelaxed);
    if (index + 1 >= rec.playbackLength) s.finishRecordingRun();
}

// The button and the pose read, with workspace indexing: the effective
// device transform T. False while the button holds the simulation still
// (zero output sent, frame closed).
bool readEffectivePose(HapticState& s, HHD device, bool replaying, bool rotational, float T[16]) {
    if (replaying) {
        const RecordingBuffers& rec = s.recording;
        // An index at or past the end reads the last frame instead of running beyond the buffer.
        const int frame = std::min(rec.playbackIndex.load(kRelaxed), rec.playbackLength - 1);
        const float* pose = rec.readFrame(frame) + kFrame::deviceTransform;
        // recordFrame() stores the transform after indexing, so it is used as it is; tracking it
        // again would apply the indexing twice.
        std::copy(pose, pose + 16, T);
        return true;
    }
    HDint buttons = 0;
    hdGetIntegerv(HD_CURRENT_BUTTONS, &buttons);
    hdGetFloatv(HD_CURRENT_TRANSFORM, T);
    float R[9], p[3];
    splitTransform(T, R, p);
    // Bit 0 is the first button. While it is held neither contact nor object motion runs and no
    // recording frame is used up. The frame must be closed here because the tick returns straight
    // after.
    if ((buttons & 1) != 0) {
        holdIndexing(s.indexing, R, p);
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        sendOutput(zero, zero);
        hdEndFrame(device);
        recordSchedulerStamp(s.timing, hdGetSchedulerTimeStamp());
        return false;
    }
    trackWithIndexing(s.indexing, rotational, s.tickMap, R, p);
    joinTransform(R, p, T);
    return true;
}

}  // namespace

void hapticServoTick(HapticState& s) {
    startTiming(s.timing);
    const HHD device = hdGetCurrentDevice();
    hdBeginFrame(device);
    s.timing.beginFrameTime.store(s.timing.sinceTickStart(), kRelaxed);

    // Decided once, so the pose source and the playback switch in commandDevice() agree for the
    // whole tick.
    const bool replaying = s.recording.running.load(kRelaxed) && s.recording.readBufferEnabled.load(kRelaxed);
    // Read once: every stage of this tick maps with the same camera map and
    // works in the same number of degrees of freedom.
    s.tickMap = s.deviceMap.frame();
    const bool rotational = s.switches.rotationalDOFs.load(kRelaxed) != 0;
    float T[16];
    // The frame has already been ended on this path.
    if (!readEffectivePose(s, device, replaying, rotational, T)) return;

    float R[9], p[3];
    splitTransform(T, R, p);
    publishDevicePose(s, R, p);
    // Reads the scene rotation that publishDevicePose() has just written, so it must follow that
    // call.
    const Quaternion qDevice = quaternionFromMatrix(s.poses.deviceRotation);
    const Quaternion qErr = orientationError(s.poses.objectQuaternion, qDevice);
    const ContactTick tick = contactTick(s);
    s.timing.timeSetState.store(s.timing.sinceTickStart(), kRelaxed);

    // Must precede contact, which queries the deformed proxies and adds to the accumulator cleared
    // here.
    updateDeformableDistanceField(s);
    evaluateContact(s.contactScene, s.contactSettings, tick, s.traversal, s.reduced,
                    {s.treeMutex, s.servoMutex, s.contactListMutex}, s.contact);
    const bool traversed = s.contactSettings.useBDTree.load(kRelaxed) != 0 && s.traversal.attached();
    // Sits between contact and its two users: the models take k, the coupling takes s.contact.
    const float k = applyContactStiffness(s.contact, s.coupling.environmentStiffness.load(kRelaxed));
    s.timing.timeTraversal.store(s.timing.sinceTickStart(), kRelaxed);
    s.timing.timeEnvironmentStiffness.store(s.timing.sinceTickStart(), kRelaxed);
    stepDeformableModels(s, k);
    s.timing.timeDeformations.store(s.timing.sinceTickStart(), kRelaxed);

    float delta[3], x[6];
    // Points from the object to the device, whereas qErr is the object's rotation relative to the
    // device; couplingStep() is given these opposite senses.
    for (int a = 0; a < 3; ++a) delta[a] = s.poses.devicePosition[a] - s.poses.objectPosition[a];
    couplingStep(couplingConfig(s, rotational), s.contact, delta, qErr, s.coupling.couplingDOFs, s.couplingSvdStart, x);
    moveObject(s, x, rotational, qDevice);
    float forceVc[3], torqueVc[3];
    couplingWrench(s, rotational, qDevice, forceVc, torqueVc);
    s.timing.timeVC.store(s.timing.sinceTickStart(), kRelaxed);

    const DeviceCommand command = commandDevice(s, forceVc, torqueVc, rotational, replaying);
    sendOutput(command.sentForce, command.sentTorque);
    // Stepped after sending, so this tick's output used the factor from before the step.
    s.ramp.step();
    publishContactStatistics(s);
    // One stamp serves both the statistics and the recorded frame.
    const double stamp = hdGetSchedulerTimeStamp();
    recordSchedulerStamp(s.timing, stamp);
    if (s.recording.running.load(kRelaxed)) recordFrame(s, T, command, traversed, stamp);
    hdEndFrame(device);
}

// The cast is unchecked: the pointer registered with the callback must be a HapticState that
// outlives it.
void hapticServoTickCallback(void* state) { hapticServoTick(*static_cast<HapticState*>(state)); }
