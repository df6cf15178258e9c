// The orbit camera's view: its limits, the saved view, and the device map it
// publishes as it turns.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/orbitCamera.h"

namespace {

OrbitCamera makeCamera(double longitude, double scale = 1.0) {
    const double focus[3] = {1, 2, 3}, up[3] = {0, 1, 0};
    return OrbitCamera(10.0, longitude, 0.3, focus, up, 0.05, scale);
}

TEST(OrbitCamera, LatitudeStopsAtEightyNineDegreesAndZoomAtTheSpeed) {
    OrbitCamera camera = makeCamera(0.0);
    camera.rotateLatitude(1000.0);
    EXPECT_DOUBLE_EQ(camera.latitude(), 1.5533430342749517);
    camera.rotateLatitude(-5000.0);
    EXPECT_DOUBLE_EQ(camera.latitude(), -1.5533430342749517);
    camera.zoom(1e6);
    EXPECT_DOUBLE_EQ(camera.radius(), 0.05);
    double eye[3];
    camera.getEye(eye);
    EXPECT_NEAR(std::hypot(eye[0] - 1, eye[1] - 2, eye[2] - 3), 0.05, 1e-12);
}

// The device map follows every change of the longitude: turns, the reset
// and the restored view.
TEST(OrbitCamera, DeviceMapFollowsTheLongitude) {
    OrbitCamera camera = makeCamera(0.2);
    camera.rotateLatitude(3.0);
    camera.saveView();
    camera.zoom(20.0);
    camera.rotateLongitude(4.0);
    EXPECT_DOUBLE_EQ(camera.frame().longitude, 0.4);
    camera.restoreView();
    EXPECT_DOUBLE_EQ(camera.longitude(), 0.2);
    EXPECT_DOUBLE_EQ(camera.frame().longitude, 0.2);
    EXPECT_DOUBLE_EQ(camera.latitude(), 0.3 + 0.15);
    EXPECT_DOUBLE_EQ(camera.radius(), 10.0);
    camera.rotateLongitude(10.0);
    camera.reset();
    EXPECT_DOUBLE_EQ(camera.frame().longitude, 0.2);
}

}  // namespace
