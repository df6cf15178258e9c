/*
 * Turns drags and the button state into the pose of the simulated device. start, drag and
 * setButton change the stored pose or button and then publish it as a column-major transform.
 * Until start has run, drag and setButton do nothing.
 */
#include "ui/handleDriver.h"

#include <cmath>

#include "device/simulatedDeviceControl.h"

namespace {

// R := rotation about `axis` (0 = x, 1 = y) by `angle` radians, times R.
void rotateAbout(int axis, double angle, double R[9]) {
    const double c = std::cos(angle), s = std::sin(angle);
    double A[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (axis == 0) {
        A[4] = c, A[5] = -s, A[7] = s, A[8] = c;
    } else {
        A[0] = c, A[2] = s, A[6] = -s, A[8] = c;
    }
    // Goes through a temporary because every row of the product still needs the old entries of R.
    double out[9];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out[3 * i + j] = A[3 * i] * R[j] + A[3 * i + 1] * R[3 + j] + A[3 * i + 2] * R[6 + j];
    for (int k = 0; k < 9; k++) R[k] = out[k];
}

}  // namespace

void HandleDriver::start(const float position[3], double mmPerPixel) {
    for (int a = 0; a < 3; a++) position_[a] = position[a];
    mmPerPixel_ = mmPerPixel;
    active_ = true;
    publish();
}

void HandleDriver::drag(int dx, int dy, DragMode mode) {
    if (!active_) return;
    const float mm = static_cast<float>(mmPerPixel_);
    switch (mode) {
        case DragMode::Plane:
            position_[0] += dx * mm;
            // Pixels grow downwards and device y upwards, hence the minus: at 0.25 mm per pixel, 8
            // pixels up (dy = -8) raise the handle by 2 mm.
            position_[1] -= dy * mm;
            break;
        case DragMode::Depth:  // dragging up pushes the handle away
            position_[2] += dy * mm;
            break;
        case DragMode::Rotate: {
            const double radiansPerPixel = kDegreesPerPixel * M_PI / 180.0;
            // Both turns multiply from the left, so they are about the fixed device axes and not
            // the handle's own. A drag of 180 pixels turns it by 90 degrees.
            rotateAbout(1, dx * radiansPerPixel, rotation_);
            rotateAbout(0, dy * radiansPerPixel, rotation_);
            break;
        }
    }
    publish();
}

void HandleDriver::setButton(bool held) {
    // Keyboard auto-repeat reports a held key again and again; an unchanged state is not published
    // twice.
    if (!active_ || button_ == held) return;
    button_ = held;
    publish();
}

void HandleDriver::transform(float out[16]) const {
    for (int i = 0; i < 3; i++) {
        // The stored rotation is row-major, so entry (i, j) moves to index 4 * j + i.
        for (int j = 0; j < 3; j++) out[4 * j + i] = static_cast<float>(rotation_[3 * i + j]);
        out[4 * i + 3] = 0.0f;
        out[12 + i] = position_[i];
    }
    out[15] = 1.0f;
}

void HandleDriver::publish() const {
    float T[16];
    transform(T);
    feedSimulatedDevicePose(T, buttons());
}

double handleMmPerPixel(double cameraRadius, int windowHeight, double virtualToPhysicalPositionFactor) {
    if (windowHeight <= 0) return 0.0;
    // Half of the 45-degree view is 22.5 degrees: a radius of 10 shows 2 * 10 * 0.414 = 8.28 scene
    // units, about 0.0104 per pixel in an 800-pixel window.
    const double visibleHeight = 2.0 * cameraRadius * std::tan(22.5 * M_PI / 180.0);
    return visibleHeight / windowHeight * virtualToPhysicalPositionFactor;
}
