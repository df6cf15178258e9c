#pragma once
// What the "Deformable distance field" panel section's controls do: the
// field's switch, and its compliance, lowest frequency and damping (the
// values of its configuration file), clamped like the deformable object's
// and pushed into the state and the field's own integrator. Each does
// nothing outside the deformable distance field mode.

#include "scene/panelVariables.h"

namespace panel {

void fieldEnable(PanelContext& c);
void fieldCompliance(PanelContext& c);
void fieldLowestFrequency(PanelContext& c);
void fieldMassDamping(PanelContext& c);
void fieldStiffnessDamping(PanelContext& c);

}  // namespace panel
