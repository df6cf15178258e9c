/*
 * Keeps a view that orbits a focus, and the map that turns device poses with it. Changes of angle
 * or radius end in recompute, which renews the eye and stores the map, a rotation in the x-z
 * plane, as four atomics. reset and rotateLongitude also compare the map before and after and
 * report the turn to the listener. The conversions between device and scene read only atomics, not
 * the plain view fields.
 */
#include "ui/orbitCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

OrbitCamera::OrbitCamera(double radius, double longitude, double latitude, const double focus[3],
                         const double up[3], double speed, double positionScale)
    : initialRadius_(radius), initialLongitude_(longitude), initialLatitude_(latitude), speed_(speed),
      positionScale_(positionScale) {
    for (int a = 0; a < 3; ++a) {
        focus_[a] = focus[a];
        up_[a] = up[a];
        deviceFocus_[a].store(focus[a], kRelaxed);
    }
    // reset reads the map before recompute has filled it for the first time, so the entries need a
    // defined value.
    for (auto& m : map_) m.store(0.0, kRelaxed);
    reset();
}

void OrbitCamera::reset() {
    // Has to be read before recompute overwrites the map, or the reported turn would be none.
    double before[4];
    readMap(before);
    radius_ = initialRadius_;
    longitude_ = initialLongitude_;
    latitude_ = initialLatitude_;
    recompute();
    notifyTurn(before);
}

void OrbitCamera::rotateLongitude(double d) {
    double before[4];
    readMap(before);
    longitude_ += d * speed_;
    recompute();
    notifyTurn(before);
}

void OrbitCamera::rotateLatitude(double d) {
    // The map depends on the longitude alone, so tilting reports no turn to the listener.
    latitude_ = std::clamp(latitude_ + d * speed_, -kMaxLatitude, kMaxLatitude);
    recompute();
}

void OrbitCamera::zoom(double d) {
    // The radius stops at the size of the speed, so zooming cannot carry the eye through the
    // focus: radius 2, speed 0.5 and d = 10 give 2 - 5 = -3, which becomes 0.5.
    radius_ = std::max(radius_ - d * speed_, std::fabs(speed_));
    recompute();
}

void OrbitCamera::saveView() {
    savedRadius_ = radius_;
    savedLongitude_ = longitude_;
    savedLatitude_ = latitude_;
    std::copy(focus_, focus_ + 3, savedFocus_);
}

void OrbitCamera::restoreView() {
    radius_ = savedRadius_;
    longitude_ = savedLongitude_;
    latitude_ = savedLatitude_;
    std::copy(savedFocus_, savedFocus_ + 3, focus_);
    recompute();
}

void OrbitCamera::recompute() {
    // At latitude 0 and radius 5, longitude 0 puts the eye at focus + (5, 0, 0), and 90 degrees at
    // focus + (0, 0, -5).
    eye_[0] = focus_[0] + radius_ * std::cos(latitude_) * std::cos(longitude_);
    eye_[1] = focus_[1] + radius_ * std::sin(latitude_);
    eye_[2] = focus_[2] - radius_ * std::cos(latitude_) * std::sin(longitude_);
    const double s = std::sin(longitude_), c = std::cos(longitude_);
    // Row by row, the map takes device +z to (c, -s) in scene x and z, the horizontal direction
    // towards the eye, and device +x to the viewer's right. At longitude 0, device z becomes scene
    // x and device x becomes scene -z.
    map_[0].store(-s, kRelaxed);
    map_[1].store(c, kRelaxed);
    map_[2].store(-c, kRelaxed);
    map_[3].store(-s, kRelaxed);
}

void OrbitCamera::readMap(double m[4]) const {
    for (int i = 0; i < 4; ++i) m[i] = map_[i].load(kRelaxed);
}

void OrbitCamera::notifyTurn(const double before[4]) {
    if (!turnListener_) return;
    double after[4], A[9];
    readMap(after);
    cameraTurnRotation(after, before, A);
    turnListener_(A);
}

void OrbitCamera::getDeviceMap(double column0[2], double column1[2]) const {
    double m[4];
    readMap(m);
    // The entries are stored by rows, so the first column sits at indices 0 and 2.
    column0[0] = m[0];
    column0[1] = m[2];
    column1[0] = m[1];
    column1[1] = m[3];
}

void OrbitCamera::deviceToScene(const float R[9], const float t[3], float Rout[9], float tout[3]) const {
    double m[4];
    readMap(m);
    for (int j = 0; j < 3; ++j) {
        const double x = R[j], y = R[3 + j], z = R[6 + j];
        Rout[j] = static_cast<float>(m[0] * x + m[1] * z);
        Rout[3 + j] = static_cast<float>(y);
        Rout[6 + j] = static_cast<float>(m[2] * x + m[3] * z);
    }
    const double scale = positionScale_.load(kRelaxed);
    const double p[3] = {m[0] * t[0] + m[1] * t[2], t[1], m[2] * t[0] + m[3] * t[2]};
    // The scale applies to the position and not to the rotation. The focus is added after scaling,
    // so the device's origin lands on it.
    for (int a = 0; a < 3; ++a) tout[a] = static_cast<float>(p[a] * scale + deviceFocus_[a].load(kRelaxed));
}

void OrbitCamera::sceneToDevice(const float v[3], float out[3]) const {
    double m[4];
    readMap(m);
    const double x = v[0], z = v[2];
    // Multiplies by the transpose, which is the inverse because the map is a rotation. Neither
    // scale nor focus enters, so this suits directions and not points.
    out[0] = static_cast<float>(m[0] * x + m[2] * z);
    out[1] = v[1];
    out[2] = static_cast<float>(m[1] * x + m[3] * z);
}

void OrbitCamera::getEye(double eye[3]) const { std::copy(eye_, eye_ + 3, eye); }
void OrbitCamera::getFocus(double focus[3]) const { std::copy(focus_, focus_ + 3, focus); }
void OrbitCamera::getUp(double up[3]) const { std::copy(up_, up_ + 3, up); }

// Computes A = N^T O in the x-z plane and leaves y alone, so that N applied to A v gives the same
// scene vector as O applied to v. Turning from longitude 0 to 90 degrees takes the device vector
// (1, 0, 0) to (0, 0, 1); under their own maps both mean (0, 0, -1) in the scene.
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
