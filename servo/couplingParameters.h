#pragma once
// The virtual coupling's parameters, derived from the scene parameters by
// the scene assembly and the control panel (main thread) and read by the
// servo tick every tick without a lock.

#include <atomic>

struct CouplingParameters {
    std::atomic<float> couplingStiffness{0.0f};
    std::atomic<float> couplingTorqueStiffness{0.0f};
    std::atomic<float> environmentStiffness{0.0f};
    std::atomic<float> torqueOutputScale{0.0f};
    std::atomic<float> maxCouplingForce{0.0f};
    std::atomic<float> couplingSaturationDistance{0.0f};
    std::atomic<float> staticDamping{0.5f};
    // The coupling system's rank at the previous tick (hysteresis of the
    // singular-value solve); the servo writes it, the panel resets it.
    std::atomic<int> couplingDOFs{6};
};

// The scene parameters the coupling parameters come from.
struct CouplingInputs {
    float kVC = 0.4f;
    float kWall = 0.4f;
    float forceToTorqueFactor = 1.0f;
    float renderedTorqueStiffness = 15.27f;
    float maxVelocity = 20.0f;           // mm/s
    float maxAngularVelocity = 240.0f;   // deg/s
    float maxVoxelPenetrationDepth = 0.5f;  // voxels
};

struct StepLimits;

// s = positionScale, u = forceUnitScale, dt = the servo time step,
// voxelSize = box extent / resolution of the servo distance field (0 when
// there is none: no saturation force then).
void deriveCouplingParameters(const CouplingInputs& in, double s, float u, double dt, float voxelSize,
                              CouplingParameters& coupling, StepLimits& limits);

// The constructor's values before any scene parameter is applied.
void defaultCouplingParameters(double s, float u, double dt, CouplingParameters& coupling, StepLimits& limits);
