// The device map: positions and axes into the scene, forces back, its
// entries at a longitude, and the rotation that undoes a turn of the map.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "device/deviceMap.h"

namespace {

DeviceMap makeMap(double longitude, double scale = 1.0) {
    const double focus[3] = {1, 2, 3};
    return DeviceMap(longitude, focus, scale);
}

struct MapCase {
    const char* name;
    float device[3];
    float scene[3];  // at longitude 0, position scale 0.5, focus (1, 2, 3)
};

class DeviceMapCases : public testing::TestWithParam<MapCase> {};

// At longitude 0: +x on the device is -z in the scene, +z is +x.
TEST_P(DeviceMapCases, MapsPositionsAndAxesAtLongitudeZero) {
    const MapCase c = GetParam();
    const DeviceMap map = makeMap(0.0, 0.5);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float R[9], t[3];
    map.deviceToScene(identity, c.device, R, t);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(t[a], c.scene[a], 1e-6f) << a;
    // Axis x of the device is -z of the scene; axis z is +x.
    const std::vector<float> expected = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(R[k], expected[k], 1e-7f) << k;
    // Forces go back with the transpose.
    float back[3];
    const float v[3] = {c.scene[0] - 1, c.scene[1] - 2, c.scene[2] - 3};
    map.sceneToDevice(v, back);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[a], 0.5f * c.device[a], 1e-6f) << a;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceMapCases,
                         testing::Values(MapCase{"PlusX", {2, 0, 0}, {1, 2, 2}}, MapCase{"PlusZ", {0, 0, 2}, {2, 2, 3}},
                                         MapCase{"PlusY", {0, 4, 0}, {1, 4, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceMap, EntriesFollowTheLongitude) {
    DeviceMap map = makeMap(0.0);
    double c0[2], c1[2];
    map.getDeviceMap(c0, c1);
    EXPECT_NEAR(c0[0], 0.0, 1e-15);   // m00
    EXPECT_NEAR(c0[1], -1.0, 1e-15);  // m10
    EXPECT_NEAR(c1[0], 1.0, 1e-15);   // m01
    EXPECT_NEAR(c1[1], 0.0, 1e-15);   // m11
    map.setLongitude(0.5);
    map.getDeviceMap(c0, c1);
    EXPECT_DOUBLE_EQ(c0[0], -std::sin(0.5));
    EXPECT_DOUBLE_EQ(c1[0], std::cos(0.5));
}

// A = M_new^T M_old: the new map applied to A v gives what the old map gave
// for v, so a device pose rotated by A stays where it was in the scene.
TEST(DeviceMap, TurnRotationUndoesTheTurnOfTheMap) {
    double oldMap[4], newMap[4], A[9];
    deviceMapEntries(0.9, oldMap);
    deviceMapEntries(0.4, newMap);
    cameraTurnRotation(newMap, oldMap, A);
    for (const auto& v : std::vector<std::vector<double>>{{1, 0, 0}, {0, 0, 1}, {0.3, 0, -0.7}}) {
        const double Av[3] = {A[0] * v[0] + A[2] * v[2], v[1], A[6] * v[0] + A[8] * v[2]};
        EXPECT_NEAR(newMap[0] * Av[0] + newMap[1] * Av[2], oldMap[0] * v[0] + oldMap[1] * v[2], 1e-12);
        EXPECT_NEAR(newMap[2] * Av[0] + newMap[3] * Av[2], oldMap[2] * v[0] + oldMap[3] * v[2], 1e-12);
    }
    EXPECT_DOUBLE_EQ(A[4], 1.0);
    EXPECT_DOUBLE_EQ(A[1], 0.0);
    EXPECT_DOUBLE_EQ(A[3], 0.0);
}

}  // namespace
