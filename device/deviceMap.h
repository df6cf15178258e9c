#pragma once
// The map from the device's workspace into the scene. The view camera
// defines it (its longitude turns the map about the vertical axis, so that
// pushing the handle away from the user moves the object away from the
// viewer); the servo applies it to the handle every tick. It draws nothing.
//
// Only the main thread changes the map. The servo takes one DeviceMapFrame
// per tick: the longitude is a single atomic from which the 2x2 map is
// derived, so a frame never mixes entries of two maps, and every use within
// one tick sees the same map.

#include <atomic>

// The 2x2 map of the x-z plane as m00, m01, m10, m11: x' = m00 x + m01 z,
// z' = m10 x + m11 z.
void deviceMapEntries(double longitude, double m[4]);

// A = M_new^T M_old in the x-z plane (y kept), row-major: the rotation of the
// device pose that keeps its image in the scene still across a map change.
void cameraTurnRotation(const double newMap[4], const double oldMap[4], double A[9]);

// One consistent copy of the map, for the length of a servo tick.
struct DeviceMapFrame {
    double longitude;
    double m[4];  // m00, m01, m10, m11
    double positionScale;
    double focus[3];  // the device focus: where the device origin lands

    // R: 3x3 row-major (element (i, j) = component i of axis j); t: position.
    // Every axis and the position turn by the map; the position is then
    // scaled and offset by the focus.
    void deviceToScene(const float R[9], const float t[3], float Rout[9], float tout[3]) const;
    // Rotates the x-z part of a scene vector back to the device.
    void sceneToDevice(const float v[3], float out[3]) const;
};

class DeviceMap {
public:
    DeviceMap(double longitude, const double focus[3], double positionScale);

    // Main thread.
    void setLongitude(double longitude) { longitude_.store(longitude, std::memory_order_relaxed); }
    void setPositionScale(double s) { positionScale_.store(s, std::memory_order_relaxed); }

    double positionScale() const { return positionScale_.load(std::memory_order_relaxed); }
    // (m00, m10) and (m01, m11).
    void getDeviceMap(double column0[2], double column1[2]) const;

    // Any thread.
    DeviceMapFrame frame() const;
    void deviceToScene(const float R[9], const float t[3], float Rout[9], float tout[3]) const {
        frame().deviceToScene(R, t, Rout, tout);
    }
    void sceneToDevice(const float v[3], float out[3]) const { frame().sceneToDevice(v, out); }

private:
    std::atomic<double> longitude_;
    std::atomic<double> positionScale_;
    const double focus_[3];
};
