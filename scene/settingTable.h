#pragma once
// The settings that the scene configuration and the panel's variables push
// into the running simulation (shared state, integrator, sound filters),
// listed once, in the order in which the scene assembly applies them all.
// Both programs apply them from here, so the same scene runs the same model;
// the control panel's rows take what their controls do from these rows.

#include "scene/panelVariables.h"

using SettingCallback = void (*)(PanelContext&);

enum class Setting {
    renderForces,
    renderTorques,
    enableDeformations,
    enableBDTree,
    temporalCoherence,
    rotationalDOFs,
    displayContactInfo,
    displayBDTree,
    couplingStiffness,
    torqueForceBalance,
    renderedTorqueStiffness,
    saturationEnable,
    maxVoxelPenetrationDepth,
    maxVelocity,
    maxAngularVelocity,
    compliance,
    maxProcessedNodes,
    maxRenderedNodeLevel,
    staticDamping,
    lowestFrequency,
    useVoxmap,
    gracefulDegradation,
    forceSafetySwitch,
    playbackForces,
    massDamping,
    stiffnessDamping,
    decayTimeScaling,  // with a sound configuration
    amplitude,
    // In the deformable distance field mode.
    fieldEnable,
    fieldCompliance,
    fieldMassDamping,
    fieldStiffnessDamping,
    fieldLowestFrequency,
    // Edited on the panel only: a configured 0 stays 0 until the user
    // changes it.
    environmentStiffness,
    count
};

struct SettingRow {
    Setting id;
    SettingCallback apply;  // clamps the value and pushes it on
    bool appliedAtStart;
};

// What the setting's control does.
SettingCallback settingCallback(Setting setting);

// Every setting applied at start, in the table's order: the end of the scene
// assembly, in both programs.
void applyAllSettings(PanelContext& context);
