/*
 * Derives a rotation of the x-z plane from the camera longitude and carries poses into the scene
 * and vectors back. DeviceMap holds the shared atomics; the arithmetic runs on a DeviceMapFrame
 * copied from them.
 */
#include "device/deviceMap.h"

#include <cmath>

// The rows are orthonormal, so the transpose is the inverse, on which cameraTurnRotation and
// sceneToDevice rely. Longitude 0 gives 0, 1, -1, 0, that is x' = z and z' = -x.
void deviceMapEntries(double longitude, double m[4]) {
    const double s = std::sin(longitude), c = std::cos(longitude);
    m[0] = -s;
    m[1] = c;
    m[2] = -c;
    m[3] = -s;
}

void cameraTurnRotation(const double N[4], const double O[4], double A[9]) {
    // Entries (i, j) of a map are at index 2i + j.
    auto n = [N](int i, int j) { return N[2 * i + j]; };
    auto o = [O](int i, int j) { return O[2 * i + j]; };
    for (int k = 0; k < 9; ++k) A[k] = 0.0;
    A[0] = n(0, 0) * o(0, 0) + n(1, 0) * o(1, 0);
    A[2] = n(0, 0) * o(0, 1) + n(1, 0) * o(1, 1);
    A[6] = n(0, 1) * o(0, 0) + n(1, 1) * o(1, 0);
    A[8] = n(0, 1) * o(0, 1) + n(1, 1) * o(1, 1);
    A[4] = 1.0;
}

// Inputs are copied before each write, so the outputs may overwrite them. At longitude 0, scale 2
// and focus (10, 0, 0), t = (1, 2, 3) turns to (3, 2, -1) and lands at (16, 4, -2).
void DeviceMapFrame::deviceToScene(const float R[9], const float t[3], float Rout[9], float tout[3]) const {
    for (int j = 0; j < 3; ++j) {
        const double x = R[j], y = R[3 + j], z = R[6 + j];
        Rout[j] = static_cast<float>(m[0] * x + m[1] * z);
        Rout[3 + j] = static_cast<float>(y);
        Rout[6 + j] = static_cast<float>(m[2] * x + m[3] * z);
    }
    const double p[3] = {m[0] * t[0] + m[1] * t[2], t[1], m[2] * t[0] + m[3] * t[2]};
    for (int a = 0; a < 3; ++a) tout[a] = static_cast<float>(p[a] * positionScale + focus[a]);
}

// Applies the transpose without scale or focus, so it suits directions and not positions.
void DeviceMapFrame::sceneToDevice(const float v[3], float out[3]) const {
    const double x = v[0], z = v[2];
    out[0] = static_cast<float>(m[0] * x + m[2] * z);
    out[1] = v[1];
    out[2] = static_cast<float>(m[1] * x + m[3] * z);
}

DeviceMap::DeviceMap(double longitude, const double focus[3], double positionScale)
    : longitude_(longitude), positionScale_(positionScale), focus_{focus[0], focus[1], focus[2]} {}

void DeviceMap::getDeviceMap(double column0[2], double column1[2]) const {
    double m[4];
    deviceMapEntries(longitude_.load(std::memory_order_relaxed), m);
    column0[0] = m[0];
    column0[1] = m[2];
    column1[0] = m[1];
    column1[1] = m[3];
}

// The longitude is loaded once for all four entries; focus_ is const and needs no atomic.
DeviceMapFrame DeviceMap::frame() const {
    DeviceMapFrame f;
    f.longitude = longitude_.load(std::memory_order_relaxed);
    deviceMapEntries(f.longitude, f.m);
    f.positionScale = positionScale_.load(std::memory_order_relaxed);
    for (int a = 0; a < 3; ++a) f.focus[a] = focus_[a];
    return f;
}
