/*
 * Converts the coupling's force and torque into device output in a fixed order: map to device
 * axes, scale and ramp, replace non-finite values, limit the force, then apply the switches. The
 * values before the switches are published and returned beside those to be sent, so displays and
 * recordings can show output the device does not get.
 */
#include "servo/deviceCommand.h"

#include "config/tuningConstants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "servo/hapticState.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// With the safety switch on, an unsafe output ends the process, after
// writing a running recording.
void stopIfSafetySwitchOn(HapticState& state) {
    if (state.switches.forceSafetySwitch.load(kRelaxed) == 0) return;
    if (state.recording.running.load(kRelaxed)) state.finishRecordingRun();
    std::fflush(stdout);
    std::exit(1);
}

// A magnitude equal to the limit already counts as exceeded. The limited force keeps its
// direction, since all three components are multiplied by the same ratio.
void limitForce(HapticState& state, float F[3]) {
    const double m = std::sqrt(double(F[0]) * F[0] + double(F[1]) * F[1] + double(F[2]) * F[2]);
    if (m < tuning::kMaxDeviceForceN) return;
    std::printf("Maximum force exceeded. Force was: %f %f %f. Magnitude: %f.\n", F[0], F[1], F[2], m);
    stopIfSafetySwitchOn(state);
    for (int a = 0; a < 3; ++a) F[a] = static_cast<float>(F[a] * tuning::kClampedDeviceForceN / m);
}

// A NaN passes every magnitude test, so it is caught before them: the device
// gets zero output instead. The state that produced it stays non-finite, so
// the message would repeat every tick; it is printed once.
void zeroIfNotFinite(HapticState& state, DeviceCommand& c) {
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(c.force[a]) || !std::isfinite(c.torque[a])) {
            if (!state.output.nonFiniteReported.exchange(true, kRelaxed))
                std::printf("Error: the force or torque for the device is not finite (force %f %f %f, torque %f %f "
                            "%f); sending zero output.\n",
                            c.force[0], c.force[1], c.force[2], c.torque[0], c.torque[1], c.torque[2]);
            // Force and torque are cleared together, even if only one component was bad.
            c = DeviceCommand{};
            stopIfSafetySwitchOn(state);
            return;
        }
}

}  // namespace

DeviceCommand commandDevice(HapticState& state, const float forceVc[3], const float torqueVc[3], bool rotational,
                            bool replaying) {
    DeviceCommand c{};
    // Read once, so force and torque are ramped by the same factor.
    const float ramp = state.ramp.forceRampFactor.load(kRelaxed);
    state.tickMap.sceneToDevice(forceVc, c.force);
    for (float& f : c.force) f *= state.forceUnitScale * ramp;
    if (rotational) {
        state.tickMap.sceneToDevice(torqueVc, c.torque);
        const float scale = state.coupling.torqueOutputScale.load(kRelaxed) * ramp;
        for (float& t : c.torque) t *= scale;
        c.torque[0] *= tuning::kTorqueAxisFactor;
        c.torque[1] *= tuning::kTorqueAxisFactor;
    }
    int renderForces, renderTorques;
    {
        // Both switches are read under one lock, so a pair changed together under it is not seen
        // half changed.
        std::lock_guard lock(state.switchesMutex);
        renderForces = state.switches.renderForces.load(kRelaxed);
        renderTorques = state.switches.renderTorques.load(kRelaxed);
    }
    // Comes before the limit and the stores below: scaling a NaN leaves a NaN.
    zeroIfNotFinite(state, c);
    if (renderForces != 0) limitForce(state, c.force);
    // A replay with playbackForces on sends force and torque even when the render switches are
    // off.
    const bool playback = replaying && state.switches.playbackForces.load(kRelaxed) != 0;
    const bool sendForce = renderForces != 0 || playback, sendTorque = renderTorques != 0 || playback;
    for (int a = 0; a < 3; ++a) {
        // With renderForces at 0 and no playback, lastForce still shows the computed force while
        // sentForce is 0.
        state.output.lastForce[a].store(c.force[a], kRelaxed);
        state.output.lastTorque[a].store(c.torque[a], kRelaxed);
        c.sentForce[a] = sendForce ? c.force[a] : 0.0f;
        c.sentTorque[a] = sendTorque ? c.torque[a] : 0.0f;
    }
    return c;
}
