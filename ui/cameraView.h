#pragma once
// The camera's drawing side: the look-at transform of every frame and the
// projection set at each reshape.

class OrbitCamera;

// Multiplies the modelview matrix by the look-at transform from the eye to
// the focus.
void lookThrough(const OrbitCamera& camera);

// Viewport (0, 0, width, height); a 45-degree vertical field of view with
// the window's aspect and the near and far distances; modelview identity.
void setProjection(int width, int height, double nearDistance, double farDistance);
