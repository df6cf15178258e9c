/*
 * Ties each setting to the callback that applies it and runs those callbacks at start. The table
 * is indexed directly by the enumeration, which a compile-time check protects, and its order is
 * also the order of application.
 */
#include "scene/settingTable.h"

#include "scene/fieldPanelCallbacks.h"
#include "scene/panelCallbacks.h"

#include <iterator>

namespace {

using S = Setting;

// Order matters where callbacks share values: displayBDTree reads the tree switch that
// enableBDTree may clear, and it overwrites the coherence that temporalCoherence has just stored.
// A new setting needs its enumerator and its row at the same place.
constexpr SettingRow kSettings[] = {
    {S::renderForces, panel::renderForces, true},
    {S::renderTorques, panel::renderTorques, true},
    {S::enableDeformations, panel::enableDeformations, true},
    {S::enableBDTree, panel::enableBDTree, true},
    {S::temporalCoherence, panel::temporalCoherence, true},
    {S::rotationalDOFs, panel::rotationalDOFs, true},
    {S::displayContactInfo, panel::displayContactInfo, true},
    {S::displayBDTree, panel::displayBDTree, true},
    {S::couplingStiffness, panel::couplingStiffness, true},
    {S::torqueForceBalance, panel::torqueForceBalance, true},
    {S::renderedTorqueStiffness, panel::renderedTorqueStiffness, true},
    {S::saturationEnable, panel::saturationEnable, true},
    {S::maxVoxelPenetrationDepth, panel::maxVoxelPenetrationDepth, true},
    {S::maxVelocity, panel::maxVelocity, true},
    {S::maxAngularVelocity, panel::maxAngularVelocity, true},
    {S::compliance, panel::compliance, true},
    {S::maxProcessedNodes, panel::maxProcessedNodes, true},
    {S::maxRenderedNodeLevel, panel::maxRenderedNodeLevel, true},
    {S::staticDamping, panel::staticDamping, true},
    {S::lowestFrequency, panel::lowestFrequency, true},
    {S::useVoxmap, panel::useVoxmap, true},
    {S::gracefulDegradation, panel::gracefulDegradation, true},
    {S::forceSafetySwitch, panel::forceSafetySwitch, true},
    {S::playbackForces, panel::playbackForces, true},
    {S::massDamping, panel::massDamping, true},
    {S::stiffnessDamping, panel::stiffnessDamping, true},
    {S::decayTimeScaling, panel::decayTimeScaling, true},
    {S::amplitude, panel::amplitude, true},
    {S::fieldEnable, panel::fieldEnable, true},
    {S::fieldCompliance, panel::fieldCompliance, true},
    {S::fieldMassDamping, panel::fieldMassDamping, true},
    {S::fieldStiffnessDamping, panel::fieldStiffnessDamping, true},
    {S::fieldLowestFrequency, panel::fieldLowestFrequency, true},
    {S::environmentStiffness, panel::environmentStiffness, false},
};

// Row i is the row of setting i, so a setting finds its row directly.
constexpr bool rowsInOrder() {
    for (int i = 0; i < static_cast<int>(S::count); ++i)
        if (static_cast<int>(kSettings[i].id) != i) return false;
    // The loop sees only the first count rows, so this comparison is what catches a surplus row at
    // the end.
    return std::size(kSettings) == static_cast<std::size_t>(S::count);
}
static_assert(rowsInOrder(), "one row per setting, in the order of the enumeration");

}  // namespace

// Setting couplingStiffness has the value 8 and so takes kSettings[8]. The enumerator count is no
// setting and must not be passed, as it would index past the table.
SettingCallback settingCallback(Setting setting) { return kSettings[static_cast<int>(setting)].apply; }

// The context's state must be set by now, since the callbacks use it unchecked.
void applyAllSettings(PanelContext& context) {
    for (const SettingRow& row : kSettings)
        if (row.appliedAtStart) row.apply(context);
}
