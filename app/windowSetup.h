#pragma once
// Start-up steps that open the windows: the graphics window with its
// callbacks, the OpenGL state, and the control panel.

#include "ui/uiScene.h"

// Initialises the toolkit with the arguments meant for it, creates the
// graphics window "Deformable haptic simulation" and registers the display,
// idle, keyboard, reshape and mouse callbacks.
void createGraphicsWindow(int& toolkitArgc, char** toolkitArgv, UiScene& ui);

// Clear colour from the background keys, depth test, smooth shading,
// polygon and line smoothing, the projection for the window size.
void initGraphicsState(UiScene& ui);

// The "Controls" window beside the graphics window.
void createControlPanel(UiScene& ui);
