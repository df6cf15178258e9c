#pragma once
// The graphics window's display callback: the scene and the statistics,
// drawn from the current snapshot only, so drawing never waits for the
// servo thread.

void display();
// The same frame without the buffer swap, for screenshots of the back buffer.
void drawFrame();
void reshape(int width, int height);

// Compiles the two sphere lists of the BD-Tree display: solid white at
// alpha 0.35 and black wire-frame, 25 slices and stacks each.
void buildSphereLists();
