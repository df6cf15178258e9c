/*
 * Keeps a camera on a sphere around a focus point, described by radius, longitude and latitude.
 * Changes to these values end in recompute, which rebuilds the eye position and passes the
 * longitude to the device map, so device motion stays aligned with the view.
 */
#include "scene/orbitCamera.h"

#include <algorithm>
#include <cmath>

OrbitCamera::OrbitCamera(double radius, double longitude, double latitude, const double focus[3],
                         const double up[3], double speed, double positionScale)
    : DeviceMap(longitude, focus, positionScale),
      initialRadius_(radius),
      initialLongitude_(longitude),
      initialLatitude_(latitude),
      speed_(speed) {
    for (int a = 0; a < 3; ++a) {
        focus_[a] = focus[a];
        up_[a] = up[a];
    }
    // Must come last, since recompute reads the focus set just above.
    reset();
}

// Restores the starting radius and angles but leaves the focus where it is.
void OrbitCamera::reset() {
    radius_ = initialRadius_;
    longitude_ = initialLongitude_;
    latitude_ = initialLatitude_;
    recompute();
}

void OrbitCamera::rotateLongitude(double d) {
    longitude_ += d * speed_;
    recompute();
}

void OrbitCamera::rotateLatitude(double d) {
    latitude_ = std::clamp(latitude_ + d * speed_, -kMaxLatitude, kMaxLatitude);
    recompute();
}

void OrbitCamera::zoom(double d) {
    // The floor keeps the eye from passing through the focus: radius 0.02, speed 0.01 and d = 3
    // would give -0.01 and yield 0.01.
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
    // Spherical coordinates with y up. Longitude 0 looks from +x, and 90 degrees from -z.
    eye_[0] = focus_[0] + radius_ * std::cos(latitude_) * std::cos(longitude_);
    eye_[1] = focus_[1] + radius_ * std::sin(latitude_);
    eye_[2] = focus_[2] - radius_ * std::cos(latitude_) * std::sin(longitude_);
    setLongitude(longitude_);
}

void OrbitCamera::getEye(double eye[3]) const { std::copy(eye_, eye_ + 3, eye); }
void OrbitCamera::getFocus(double focus[3]) const { std::copy(focus_, focus_ + 3, focus); }
void OrbitCamera::getUp(double up[3]) const { std::copy(up_, up_ + 3, up); }
