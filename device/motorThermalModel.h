#pragma once
// Heating of the device's six motors: motors 0-2 drive the force axes, 3-5
// the torque axes. Each normalised temperature (0 cold, 1 hottest) relaxes
// towards the square of its load ratio |commanded| / rated, so a load at the
// rated value settles at 1 and a sustained overload heats faster.

#include <atomic>

class MotorThermalModel {
public:
    MotorThermalModel(float timeConstant, float ratedForce, float ratedTorque, int outputDOF);

    // Servo thread: advances the model by dt seconds under the applied force
    // (N) and torque (mNm).
    void step(const float force[3], const float torque[3], double dt);
    // Any thread.
    void temperatures(float out[6]) const;

private:
    void relax(int motor, float loadRatio, float blend);

    float timeConstant_;
    float ratedForce_;
    float ratedTorque_;
    int numMotors_;
    std::atomic<float> temperature_[6];
};
