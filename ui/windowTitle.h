#pragma once
// The graphics window's title with the servo-tick time and the motor
// temperatures.

#include <string>

inline constexpr const char* kWindowTitle = "Deformable haptic simulation";

// Three temperatures for a 3-output device, six otherwise (percent).
std::string windowTitle(int servoTickMicroseconds, const int temperatures[6], int deviceOutputDOF);
