#include "servo/deviceCommand.h"

#include "config/tuningConstants.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "servo/hapticState.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

void limitForce(HapticState& state, float F[3]) {
    const double m = std::sqrt(double(F[0]) * F[0] + double(F[1]) * F[1] + double(F[2]) * F[2]);
    if (m < tuning::kMaxDeviceForceN) return;
    std::printf("Maximum force exceeded. Force was: %f %f %f. Magnitude: %f.\n", F[0], F[1], F[2], m);
    if (state.switches.forceSafetySwitch.load(kRelaxed) != 0) {
        if (state.recording.running.load(kRelaxed)) state.finishRecordingRun();
        std::fflush(stdout);
        std::exit(1);
    }
    for (int a = 0; a < 3; ++a) F[a] = static_cast<float>(F[a] * tuning::kClampedDeviceForceN / m);
}

}  // namespace

DeviceCommand commandDevice(HapticState& state, const float forceVc[3], const float torqueVc[3], bool rotational,
                            bool replaying) {
    DeviceCommand c{};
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
        std::lock_guard lock(state.switchesMutex);
        renderForces = state.switches.renderForces.load(kRelaxed);
        renderTorques = state.switches.renderTorques.load(kRelaxed);
    }
    if (renderForces != 0) limitForce(state, c.force);
    const bool playback = replaying && state.switches.playbackForces.load(kRelaxed) != 0;
    const bool sendForce = renderForces != 0 || playback, sendTorque = renderTorques != 0 || playback;
    for (int a = 0; a < 3; ++a) {
        state.output.lastForce[a].store(c.force[a], kRelaxed);
        state.output.lastTorque[a].store(c.torque[a], kRelaxed);
        c.sentForce[a] = sendForce ? c.force[a] : 0.0f;
        c.sentTorque[a] = sendTorque ? c.torque[a] : 0.0f;
    }
    return c;
}
