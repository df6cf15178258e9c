#pragma once
// The deformable distance field's domains as the display draws them (key
// P, while the field is on): every domain's proxies in green and, from each,
// the three columns of its deformation gradient, in the domain's colour.
// They come from one tick's copy, taken under the servo's mutex.

struct UiScene;

// Asks the servo for the copy while the domains are shown (and stops asking
// when they are not), and draws them at the simulated object's pose of the
// snapshot. Does nothing outside the deformable distance field mode.
void drawDomains(UiScene& ui);
