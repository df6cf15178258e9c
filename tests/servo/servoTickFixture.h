#pragma once
// A whole haptic state for servo-tick tests: a device map that turns, scales
// and offsets (an oblique longitude, position scale 0.5, the device focus and
// the home position away from the origin, so skipping any part of it shows),
// a half-space field (the object fills z < 0 of its frame), a flat
// point-shell patch beside the home position with one reduced mode, the
// Newmark integrator, a force ramp held at 0.5, and the simulated device fed
// with poses by the test. Ticks run on the test thread with the scheduler
// stopped.

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "../device/simulatedDeviceFixture.h"
#include "contactFixture.h"
#include "device/deviceMap.h"
#include "device/simulatedDeviceControl.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/hapticServoTick.h"
#include "servo/hapticState.h"
#include "tests/reduced/polynomialFixture.h"

struct ServoTickFixture : SimulatedDeviceTest {
    static constexpr int kModes = 4;
    // 0.3 rad past the longitude whose map is the identity.
    static constexpr double kLongitude = -1.5707963267948966 + 0.3;
    static constexpr double kScale = 0.5;
    static constexpr float kRamp = 0.5f;
    static constexpr std::array<double, 3> kFocus = {0.2, -0.1, 0.3};
    static constexpr std::array<float, 3> kHome = {0.25f, 0.1f, -0.2f};

    // The patch lies at height z above the home position along the scene's
    // z; the object's surface there is tilted by 0.3 rad, so the patch is
    // inside the object for z below about -0.03 and clear above 0.03.
    void build(float patchHeight = 0.5f) {
        map = std::make_unique<DeviceMap>(kLongitude, kFocus.data(), kScale);
        state = std::make_unique<HapticState>(*map, 1.0f, 1, 1);
        contact = std::make_unique<ContactFixture>(patch(5, kHome[0], kHome[1], kHome[2] + patchHeight));
        state->attachDistanceField(contact->grid, kHome.data(), true);
        model = std::make_unique<PolynomialModel>(randomConservativePolynomial(kModes, 3, 0.01));
        std::vector<double> mass(kModes * kModes, 0.0);
        for (int i = 0; i < kModes; ++i) mass[i * kModes + i] = 1.0;
        integrator = std::make_unique<ReducedNewmarkSolver>(kModes, 0.001, mass.data(), &model->forces,
                                                            ReducedNewmarkSolver::kPositiveDefinite, 0.0, 0.0, 1,
                                                            1e-6, 0.25, 0.5);
        state->attachPointShell(contact->scene.numPoints, contact->rest.data(), nullptr, nullptr, 0, 0.85,
                                contact->modes.get(), nullptr, integrator.get());
        state->contactScene.normals = contact->normals.data();
        state->contactSettings.useNormals = 1;
        state->switches.forceSafetySwitch = 0;
        state->ramp.forceRampFactor = kRamp;
        state->ramp.coolupFactor = 1.0f;  // the ramp stays where it is
        SimulatedDeviceSettings settings;
        initWith(settings);
        hdEnable(HD_FORCE_OUTPUT);
        feed({0, 0, 0});
    }

    // The map's 2x2 entries m00, m01, m10, m11 at a longitude, written out
    // here rather than taken from the code under test.
    static std::array<double, 4> mapAt(double longitude) {
        const double s = std::sin(longitude), c = std::cos(longitude);
        return {-s, c, -c, -s};
    }

    // Where a device position puts the device pose in the scene.
    static std::array<float, 3> sceneOf(const std::array<float, 3>& p, double longitude = kLongitude) {
        const std::array<double, 4> m = mapAt(longitude);
        const double turned[3] = {m[0] * p[0] + m[1] * p[2], p[1], m[2] * p[0] + m[3] * p[2]};
        std::array<float, 3> out;
        for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(kHome[a] + kScale * turned[a]);
        return out;
    }

    // A scene vector (a force or torque) in device axes.
    static std::array<float, 3> deviceOf(const std::array<float, 3>& v) {
        const std::array<double, 4> m = mapAt(kLongitude);
        return {static_cast<float>(m[0] * v[0] + m[2] * v[2]), v[1], static_cast<float>(m[1] * v[0] + m[3] * v[2])};
    }

    // A pose with rotation R (row-major) and position p, and the buttons.
    void feed(const std::array<float, 3>& p, int buttons = 0,
              const std::array<float, 9>& R = {1, 0, 0, 0, 1, 0, 0, 0, 1}) {
        float T[16];
        joinTransform(R.data(), p.data(), T);
        feedSimulatedDevicePose(T, buttons);
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) hapticServoTick(*state);
    }

    std::array<float, 3> objectPosition() {
        std::array<float, 3> p;
        float R[9];
        state->copyObjectPose(p.data(), R);
        return p;
    }

    std::array<float, 9> objectRotation() {
        std::array<float, 9> R;
        float p[3];
        state->copyObjectPose(p, R.data());
        return R;
    }

    std::array<float, 3> appliedForce() {
        std::array<float, 3> f, t;
        simulatedDeviceAppliedOutput(f.data(), t.data());
        return f;
    }

    std::array<float, 3> devicePosition() {
        std::array<float, 3> p;
        float R[9];
        state->copyDevicePose(p.data(), R);
        return p;
    }

    std::array<float, 3> appliedTorque() {
        std::array<float, 3> f, t;
        simulatedDeviceAppliedOutput(f.data(), t.data());
        return t;
    }

    std::unique_ptr<DeviceMap> map;
    std::unique_ptr<HapticState> state;
    std::unique_ptr<ContactFixture> contact;
    std::unique_ptr<PolynomialModel> model;
    std::unique_ptr<ReducedNewmarkSolver> integrator;
};
