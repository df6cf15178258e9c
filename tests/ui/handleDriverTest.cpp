// The window's driving of the simulated handle: drags move it in the view
// plane, toward or away from the viewer, or turn it.

#include <gtest/gtest.h>

#include <cmath>

#include "ui/handleDriver.h"

namespace {

TEST(HandleDriverTest, DragsMoveThePoseTheDeviceIsFed) {
    HandleDriver handle;
    const float start[3] = {1.0f, 2.0f, 3.0f};
    handle.drag(10, 0, HandleDriver::DragMode::Plane);  // not started: ignored
    handle.start(start, 0.5);
    handle.drag(10, -4, HandleDriver::DragMode::Plane);  // right and up
    handle.drag(0, -6, HandleDriver::DragMode::Depth);   // up: away from the viewer
    float T[16];
    handle.transform(T);
    EXPECT_FLOAT_EQ(T[12], 6.0f);
    EXPECT_FLOAT_EQ(T[13], 4.0f);
    EXPECT_FLOAT_EQ(T[14], 0.0f);
    EXPECT_FLOAT_EQ(T[15], 1.0f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) EXPECT_FLOAT_EQ(T[4 * j + i], i == j ? 1.0f : 0.0f);
    EXPECT_EQ(handle.buttons(), 0);
    handle.setButton(true);
    EXPECT_EQ(handle.buttons(), 1);
}

TEST(HandleDriverTest, CtrlDragTurnsAboutTheViewAxes) {
    HandleDriver handle;
    const float start[3] = {};
    handle.start(start, 1.0);
    handle.drag(180, 0, HandleDriver::DragMode::Rotate);  // 90 degrees about y
    float T[16];
    handle.transform(T);
    // The x axis (first column) turns onto -z; the position stays.
    EXPECT_NEAR(T[0], 0.0f, 1e-6);
    EXPECT_NEAR(T[2], -1.0f, 1e-6);
    EXPECT_NEAR(T[5], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(T[12], 0.0f);
}

TEST(HandleDriverTest, OnePixelIsOnePixelAtTheFocus) {
    // 45 degrees: visible height 2 r tan(22.5 deg); scene units to mm by the factor.
    EXPECT_NEAR(handleMmPerPixel(10.0, 800, 2.0), 2 * 10 * std::tan(M_PI / 8) / 800 * 2.0, 1e-12);
    EXPECT_EQ(handleMmPerPixel(10.0, 0, 2.0), 0.0);
}

}  // namespace
