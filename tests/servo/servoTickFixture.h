#pragma once
// A whole haptic state for servo-tick tests: a camera whose device map is
// the identity (longitude -90 degrees, position scale 1, focus at the
// origin), a half-space field (the object fills z < 0 of its frame), a flat
// point-shell patch with one reduced mode, the Newmark integrator, and the
// simulated device fed with poses by the test. Ticks run on the test thread
// with the scheduler stopped.

#include <array>
#include <memory>
#include <vector>

#include "../device/simulatedDeviceFixture.h"
#include "contactFixture.h"
#include "device/simulatedDeviceControl.h"
#include "reduced/reducedNewmarkSolver.h"
#include "servo/hapticServoTick.h"
#include "servo/hapticState.h"
#include "tests/reduced/polynomialFixture.h"
#include "ui/orbitCamera.h"

struct ServoTickFixture : SimulatedDeviceTest {
    static constexpr int kModes = 4;
    static constexpr double kIdentityLongitude = -1.5707963267948966;

    // The patch lies at height z, inside the object when z < 0.
    void build(float patchHeight = 0.5f) {
        const double focus[3] = {0, 0, 0}, up[3] = {0, 1, 0};
        camera = std::make_unique<OrbitCamera>(10.0, kIdentityLongitude, 0.0, focus, up, 0.05, 1.0);
        state = std::make_unique<HapticState>(*camera, 1.0f, 1, 1);
        contact = std::make_unique<ContactFixture>(patch(5, 0.0f, 0.0f, patchHeight));
        const float home[3] = {0, 0, 0};
        state->attachDistanceField(contact->grid, home, true);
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
        SimulatedDeviceSettings settings;
        initWith(settings);
        hdEnable(HD_FORCE_OUTPUT);
        feed({0, 0, 0});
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

    std::unique_ptr<OrbitCamera> camera;
    std::unique_ptr<HapticState> state;
    std::unique_ptr<ContactFixture> contact;
    std::unique_ptr<PolynomialModel> model;
    std::unique_ptr<ReducedNewmarkSolver> integrator;
};
