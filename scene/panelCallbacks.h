#pragma once
// What the control panel's controls do: clamp the value they edit and push
// it (or what derives from it) into the shared state, the integrator or the
// sound filters. Each takes the panel context; the setting table
// (settingTable.h) lists those that are settings, and the control table binds
// them to their controls.

#include "scene/panelVariables.h"

namespace panel {

// Virtual coupling.
void couplingStiffness(PanelContext& c);
void environmentStiffness(PanelContext& c);
void torqueForceBalance(PanelContext& c);
void renderedTorqueStiffness(PanelContext& c);
void staticDamping(PanelContext& c);
void saturationEnable(PanelContext& c);
void maxVoxelPenetrationDepth(PanelContext& c);

// Deformable object.
void enableDeformations(PanelContext& c);
void compliance(PanelContext& c);
void lowestFrequency(PanelContext& c);
void massDamping(PanelContext& c);
void stiffnessDamping(PanelContext& c);

// Sound.
void decayTimeScaling(PanelContext& c);
void amplitude(PanelContext& c);
void silence(PanelContext& c);

// Motion limits, tree and traversal.
void maxVelocity(PanelContext& c);
void maxAngularVelocity(PanelContext& c);
void maxRenderedNodeLevel(PanelContext& c);
void gracefulDegradation(PanelContext& c);
void maxProcessedNodes(PanelContext& c);
void schedulerRate(PanelContext& c);

// Switches.
void renderForces(PanelContext& c);
void renderTorques(PanelContext& c);
void enableBDTree(PanelContext& c);
void temporalCoherence(PanelContext& c);
void rotationalDOFs(PanelContext& c);
void displayBDTree(PanelContext& c);
void displayContactInfo(PanelContext& c);
void forceSafetySwitch(PanelContext& c);
void useVoxmap(PanelContext& c);
void playbackForces(PanelContext& c);

// Buffer recording (also the keys t and y).
void startRecording(PanelContext& c);
void stopRecording(PanelContext& c);

// Stops the servo, finishes a recording in progress, so nothing recorded is
// lost, and ends the process with status 0.
[[noreturn]] void exitProgram(PanelContext& c);

// Recomputes the two stiffness read-outs and their texts.
void updateReadouts(PanelContext& c);

}  // namespace panel
