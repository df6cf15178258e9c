#pragma once
// The idle callback: takes the servo thread's state into the snapshot,
// keeps the statistics, watches the motor temperatures, dumps frames and
// normals, records or replays the graphics buffer, deforms the meshes and
// asks for a redraw.

void idle();

// Writes "out.normals": the point count, then every point's current normal.
void dumpNormals();
