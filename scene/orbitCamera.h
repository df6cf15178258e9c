#pragma once
// The view camera that circles a focus point. It also defines the map from
// the device's workspace into the scene (DeviceMap, which the servo reads):
// turning the camera about the vertical axis turns the device map with it.
// This part draws nothing; the look-at transform is applied by the display
// from getEye, getFocus and getUp. Only the main thread changes the camera.
//
// The servo keeps the held object still across a turn by itself: it rotates
// the effective device pose by the change between the map it used last and
// the map it reads now, so turns made between two ticks are composed.

#include "device/deviceMap.h"

class OrbitCamera : public DeviceMap {
public:
    // Angles in radians. Calls reset().
    OrbitCamera(double radius, double longitude, double latitude, const double focus[3], const double up[3],
                double speed, double positionScale);

    void reset();
    void rotateLongitude(double d);
    void rotateLatitude(double d);
    void zoom(double d);
    void saveView();
    void restoreView();

    void getEye(double eye[3]) const;
    void getFocus(double focus[3]) const;
    void getUp(double up[3]) const;
    double radius() const { return radius_; }
    double longitude() const { return longitude_; }
    double latitude() const { return latitude_; }
    double speed() const { return speed_; }

    static constexpr double kMaxLatitude = 1.5533430342749517;  // 89 degrees

private:
    void recompute();

    double initialRadius_, initialLongitude_, initialLatitude_;
    double focus_[3], up_[3];
    double radius_ = 0, longitude_ = 0, latitude_ = 0;
    double eye_[3] = {};
    double speed_;
    double savedRadius_ = 0, savedLongitude_ = 0, savedLatitude_ = 0, savedFocus_[3] = {};
};
