#pragma once
// The graphics window's keys: run-time switches, developer tools and
// diagnostics; the space bar holds the simulated handle's button.

void keyboard(unsigned char key, int x, int y);
void keyboardUp(unsigned char key, int x, int y);

// Stops the scheduler (pause, calibration, frame dumping) and marks it
// stopped for the display, and the reverse, which also snaps the object to
// the device.
void stopSimulation();
void resumeSimulation();
