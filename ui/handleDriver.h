#pragma once
// Driving the simulated device's handle from the graphics window when no
// haptic device and no trajectory do: the left mouse button moves the handle
// in the view plane (with Shift toward and away from the viewer, with Ctrl
// it turns it), the space bar holds the handle button.
//
// The device map turns the device's x-z plane with the camera, so in device
// coordinates the view plane is always x (right) and y (up), and +z points
// toward the viewer.

class HandleDriver {
public:
    // Starts at `position` (mm) with the identity rotation. `mmPerPixel`
    // makes a drag of one pixel move the object by about one pixel on the
    // screen at the camera's focus.
    void start(const float position[3], double mmPerPixel);
    bool active() const { return active_; }
    void setMmPerPixel(double mmPerPixel) { mmPerPixel_ = mmPerPixel; }

    enum class DragMode { Plane, Depth, Rotate };
    // Moves the handle by a drag of (dx, dy) pixels (y grows downwards).
    void drag(int dx, int dy, DragMode mode);
    void setButton(bool held);

    // The pose as a column-major 4x4 transform in mm.
    void transform(float out[16]) const;
    int buttons() const { return button_ ? 1 : 0; }
    const float* position() const { return position_; }
    const double* rotation() const { return rotation_; }  // 3x3 row-major

    // Hands the pose to the simulated device.
    void publish() const;

    static constexpr double kDegreesPerPixel = 0.5;

private:
    bool active_ = false;
    double mmPerPixel_ = 0.25;
    float position_[3] = {};
    double rotation_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool button_ = false;
};

// Millimetres of device motion per pixel: the height the camera sees at its
// focus (45-degree field of view) over the window height, scaled from scene
// units to the device's millimetres.
double handleMmPerPixel(double cameraRadius, int windowHeight, double virtualToPhysicalPositionFactor);
