// The orbit camera's device map and its limits, and the rotation it asks the
// servo for when the view turns.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/orbitCamera.h"

namespace {

OrbitCamera makeCamera(double longitude, double scale = 1.0) {
    const double focus[3] = {1, 2, 3}, up[3] = {0, 1, 0};
    return OrbitCamera(10.0, longitude, 0.3, focus, up, 0.05, scale);
}

struct MapCase {
    const char* name;
    float device[3];
    float scene[3];  // at longitude 0, position scale 0.5, focus (1, 2, 3)
};

class DeviceMap : public testing::TestWithParam<MapCase> {};

// At longitude 0: +x on the device is -z in the scene, +z is +x.
TEST_P(DeviceMap, MapsPositionsAndAxesAtLongitudeZero) {
    const MapCase c = GetParam();
    OrbitCamera camera = makeCamera(0.0, 0.5);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float R[9], t[3];
    camera.deviceToScene(identity, c.device, R, t);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(t[a], c.scene[a], 1e-6f) << a;
    // Axis x of the device is -z of the scene; axis z is +x.
    const std::vector<float> expected = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(R[k], expected[k], 1e-7f) << k;
    // Forces go back with the transpose.
    float back[3];
    const float v[3] = {c.scene[0] - 1, c.scene[1] - 2, c.scene[2] - 3};
    camera.sceneToDevice(v, back);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], 0.5f * c.device[a], 1e-6f) << a;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceMap,
                         testing::Values(MapCase{"PlusX", {2, 0, 0}, {1, 2, 2}}, MapCase{"PlusZ", {0, 0, 2}, {2, 2, 3}},
                                         MapCase{"PlusY", {0, 4, 0}, {1, 4, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrbitCamera, MapEntriesFollowTheLongitude) {
    OrbitCamera camera = makeCamera(0.0);
    double c0[2], c1[2];
    camera.getDeviceMap(c0, c1);
    EXPECT_NEAR(c0[0], 0.0, 1e-15);   // m00
    EXPECT_NEAR(c0[1], -1.0, 1e-15);  // m10
    EXPECT_NEAR(c1[0], 1.0, 1e-15);   // m01
    EXPECT_NEAR(c1[1], 0.0, 1e-15);   // m11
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

// A reset after a turn asks exactly once, with A = M_new^T M_old; a rotation
// of the object by A undoes the turn of the map.
TEST(OrbitCamera, ResetAfterATurnRequestsOneRotationThatUndoesTheTurn) {
    OrbitCamera camera = makeCamera(0.4);
    std::vector<std::vector<double>> requests;
    camera.setTurnListener([&](const double A[9]) { requests.emplace_back(A, A + 9); });
    camera.rotateLongitude(10.0);  // +0.5 rad
    requests.clear();
    double before0[2], before1[2];
    camera.getDeviceMap(before0, before1);
    camera.reset();
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<double>& A = requests[0];
    // The map of 0.9 rad composed with A gives the map of 0.4 rad on a
    // device vector (1, 0, 0).
    double after0[2], after1[2];
    camera.getDeviceMap(after0, after1);
    const double oldScene[2] = {before0[0], before0[1]};  // old map of +x: (m00, m10)
    const double rotated[2] = {A[0] * 1.0, A[6] * 1.0};   // A (1, 0, 0), x and z
    const double newScene[2] = {after0[0] * rotated[0] + after1[0] * rotated[1],
                                after0[1] * rotated[0] + after1[1] * rotated[1]};
    EXPECT_NEAR(newScene[0], oldScene[0], 1e-12);
    EXPECT_NEAR(newScene[1], oldScene[1], 1e-12);
    EXPECT_DOUBLE_EQ(A[4], 1.0);
    EXPECT_DOUBLE_EQ(A[1], 0.0);
}

TEST(OrbitCamera, RestoreViewReturnsToTheSavedView) {
    OrbitCamera camera = makeCamera(0.2);
    camera.rotateLatitude(3.0);
    camera.saveView();
    camera.zoom(20.0);
    camera.rotateLongitude(4.0);
    camera.restoreView();
    EXPECT_DOUBLE_EQ(camera.longitude(), 0.2);
    EXPECT_DOUBLE_EQ(camera.latitude(), 0.3 + 0.15);
    EXPECT_DOUBLE_EQ(camera.radius(), 10.0);
}

}  // namespace
