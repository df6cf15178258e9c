#pragma once
// The view camera that circles a focus point, and the map it defines from
// the device's workspace into the scene: turning the camera about the
// vertical axis turns the device map with it, so pushing the handle away
// from the user moves the object away from the viewer. This part draws
// nothing; the look-at transform is applied by the display from getEye,
// getFocus and getUp.
//
// Only the main thread changes the camera. The servo thread reads the device
// map, the position scale and the device focus every tick without a lock,
// so those are relaxed atomics.

#include <atomic>
#include <functional>

class OrbitCamera {
public:
    // Angles in radians. Calls reset().
    OrbitCamera(double radius, double longitude, double latitude, const double focus[3], const double up[3],
                double speed, double positionScale);

    // Called with the row-major 3x3 rotation that keeps the held object still
    // whenever the longitude (and with it the device map) changes.
    using TurnListener = std::function<void(const double A[9])>;
    void setTurnListener(TurnListener listener) { turnListener_ = std::move(listener); }

    void reset();
    void rotateLongitude(double d);
    void rotateLatitude(double d);
    void zoom(double d);
    void saveView();
    void restoreView();

    // (m00, m10) and (m01, m11): the 2x2 map of the x-z plane.
    void getDeviceMap(double column0[2], double column1[2]) const;

    // R: 3x3 row-major (element (i, j) = component i of axis j); t: position.
    void deviceToScene(const float R[9], const float t[3], float Rout[9], float tout[3]) const;
    // Rotates the x-z part of a scene vector back to the device.
    void sceneToDevice(const float v[3], float out[3]) const;

    void getEye(double eye[3]) const;
    void getFocus(double focus[3]) const;
    void getUp(double up[3]) const;
    double radius() const { return radius_; }
    double longitude() const { return longitude_; }
    double latitude() const { return latitude_; }
    double speed() const { return speed_; }
    double positionScale() const { return positionScale_.load(std::memory_order_relaxed); }
    void setPositionScale(double s) { positionScale_.store(s, std::memory_order_relaxed); }

    static constexpr double kMaxLatitude = 1.5533430342749517;  // 89 degrees

private:
    void recompute();
    void readMap(double m[4]) const;
    // Tells the listener about the map change from `before` to the current map.
    void notifyTurn(const double before[4]);

    double initialRadius_, initialLongitude_, initialLatitude_;
    double focus_[3], up_[3];
    double radius_ = 0, longitude_ = 0, latitude_ = 0;
    double eye_[3] = {};
    double speed_;
    double savedRadius_ = 0, savedLongitude_ = 0, savedLatitude_ = 0, savedFocus_[3] = {};

    std::atomic<double> positionScale_;
    std::atomic<double> deviceFocus_[3];
    std::atomic<double> map_[4];  // m00, m01, m10, m11
    TurnListener turnListener_;
};

// A = M_new^T M_old in the x-z plane (y kept), row-major; the maps as
// m00, m01, m10, m11.
void cameraTurnRotation(const double newMap[4], const double oldMap[4], double A[9]);
