/*
 * Builds the control panel as a flat list of rows and answers questions about that list.
 * buildControlTable runs one helper per section, each appending rows that point straight at
 * variables reached through the PanelContext, so these must stay in place as long as the table is
 * used. Rollout and Panel rows open a group that an End row closes, and each helper closes the
 * groups it opens. Whether a row exists is settled when the table is built, whereas whether it is
 * enabled is worked out anew each time from its condition.
 */
#include "ui/controlTable.h"

#include <cstring>

#include "servo/hapticState.h"
#include "scene/deformableFieldScene.h"
#include "scene/panelCallbacks.h"

namespace {

using K = ControlKind;

// Shortens the rows below. Rows whose action is not a setting name a function from panel::
// instead.
ControlCallback setting(Setting s) { return settingCallback(s); }

// Conditions are plain functions because EnabledWhen is a function pointer and cannot hold
// captures. This one asks the haptic state, not the scene configuration, and needs exactly 6
// outputs.
bool sixOutputs(const PanelContext& c) { return c.state->switches.deviceOutputDOF.load() == 6; }
bool deformable(const PanelContext& c) { return !c.scene.rigidSimulation; }
bool deformationsOn(const PanelContext& c) { return c.scene.enableDeformations != 0; }
bool saturationOn(const PanelContext& c) { return c.scene.enableVCSaturation != 0; }
bool gracefulOn(const PanelContext& c) { return c.panel.gracefulDegradation != 0; }
// True while the BD-Tree is not displayed, so displaying the tree greys out the temporal coherence
// checkbox.
bool bdTreeHidden(const PanelContext& c) { return !c.panel.displayBDTree; }
bool noDistanceFieldMode(const PanelContext& c) { return !c.scene.deformableDistanceFieldMode; }
bool fieldOn(const PanelContext& c) { return c.scene.enableDeformableDistanceField != 0; }

// The values in each row follow the field order of Control: kind, label, variable, callback,
// enabledWhen, step, choice. A panel is nested in the rollout here, so of the two End rows at the
// bottom the first closes the panel and the second the rollout.
void virtualCoupling(std::vector<Control>& t, PanelContext& c) {
    SceneConfiguration& s = c.scene;
    t.push_back({K::Rollout, "Virtual coupling"});
    t.push_back({K::FloatSpinner, "Virtual coupling stiffness [N/mm]", &s.kVC, setting(Setting::couplingStiffness)});
    t.push_back({K::FloatSpinner, "Environment stiffness [N/mm]", &s.kWall, setting(Setting::environmentStiffness)});
    t.push_back({K::FloatSpinner, "Torque-force balance [m2/deg]", &s.forceToTorqueFactor, setting(Setting::torqueForceBalance)});
    t.push_back({K::FloatSpinner, "Rendered torque stiffness [mNm/deg]", &s.renderedTorqueStiffness,
                 setting(Setting::renderedTorqueStiffness), sixOutputs});
    // The nullptr holds the place of enabledWhen so that 0.05f lands in step. The label ends in a
    // space, which a search with findControl must include, as whole labels are compared.
    t.push_back({K::FloatSpinner, "Static damping ", &s.staticDamping, setting(Setting::staticDamping), nullptr, 0.05f});
    t.push_back({K::Panel, "Virtual coupling saturation"});
    t.push_back({K::Checkbox, "Enable", &s.enableVCSaturation, setting(Setting::saturationEnable)});
    t.push_back({K::FloatSpinner, "Max voxel penetration depth", &s.maxVoxelPenetrationDepth,
                 setting(Setting::maxVoxelPenetrationDepth), saturationOn, 0.05f});
    t.push_back({K::End});
    t.push_back({K::End});
}

void deformableObject(std::vector<Control>& t, PanelContext& c) {
    SceneConfiguration& s = c.scene;
    // The condition on a group row covers everything up to its End, so a rigid simulation disables
    // the whole section, including rows that carry no condition themselves.
    t.push_back({K::Panel, "Deformable object", nullptr, nullptr, deformable});
    t.push_back({K::Checkbox, "Enable deformations", &s.enableDeformations, setting(Setting::enableDeformations)});
    t.push_back({K::FloatSpinner, "Compliance:", &s.deformableObjectCompliance, setting(Setting::compliance), deformationsOn});
    t.push_back({K::FloatSpinner, "Lowest frequency: [Hz]", &s.baseFrequency, setting(Setting::lowestFrequency),
                 deformationsOn, 1.0f});
    // The two damping rows pass nullptr and take their enabling from this rollout.
    t.push_back({K::Rollout, "Damping", nullptr, nullptr, deformationsOn});
    t.push_back({K::FloatSpinner, "Mass-proportional", &s.dampingMassCoef, setting(Setting::massDamping), nullptr, 0.001f});
    t.push_back({K::FloatSpinner, "Stiffness-proportional", &s.dampingStiffnessCoef, setting(Setting::stiffnessDamping),
                 nullptr, 0.0001f});
    t.push_back({K::End});
    t.push_back({K::End});
}

void sound(std::vector<Control>& t, PanelContext& c) {
    // Without sound the section is absent, not greyed out, so findControl returns null for its
    // labels.
    if (!c.sound) return;
    t.push_back({K::Panel, "Sound simulation"});
    t.push_back({K::FloatSpinner, "Decay time scaling", &c.panel.decayTimeScaling, setting(Setting::decayTimeScaling)});
    t.push_back({K::FloatSpinner, "Amplitude:", &c.panel.amplitudeScaling, setting(Setting::amplitude)});
    t.push_back({K::Button, "Silence", nullptr, panel::silence});
    t.push_back({K::End});
}

void deformableDistanceField(std::vector<Control>& t, PanelContext& c) {
    // Guards the dereference below. The rows point into the field's own config, so the field has
    // to outlive the table.
    if (!c.deformableField) return;
    DeformableDistanceFieldConfig& f = c.deformableField->config;
    t.push_back({K::Panel, "Deformable distance field"});
    t.push_back({K::Checkbox, "Enable", &c.scene.enableDeformableDistanceField, setting(Setting::fieldEnable)});
    // This label and those of the following rows also occur in deformableObject, which comes
    // earlier in the table; findControl reaches the ones here with occurrence 1.
    t.push_back({K::FloatSpinner, "Compliance:", &f.deformableObjectCompliance, setting(Setting::fieldCompliance),
                 fieldOn});
    t.push_back({K::FloatSpinner, "Lowest frequency: [Hz]", &f.baseFrequency, setting(Setting::fieldLowestFrequency),
                 fieldOn, 1.0f});
    t.push_back({K::Rollout, "Damping", nullptr, nullptr, fieldOn});
    t.push_back({K::FloatSpinner, "Mass-proportional", &f.dampingMassCoef, setting(Setting::fieldMassDamping), nullptr,
                 0.001f});
    t.push_back({K::FloatSpinner, "Stiffness-proportional", &f.dampingStiffnessCoef,
                 setting(Setting::fieldStiffnessDamping), nullptr, 0.0001f});
    t.push_back({K::End});
    t.push_back({K::End});
}

void motionAndTree(std::vector<Control>& t, PanelContext& c) {
    SceneConfiguration& s = c.scene;
    PanelVariables& p = c.panel;
    t.push_back({K::FloatSpinner, "Max velocity [mm/s]", &s.maxVelocity, setting(Setting::maxVelocity), nullptr, 0.5f});
    t.push_back({K::FloatSpinner, "Max angular velocity [deg/s]", &s.maxAngularVelocity, setting(Setting::maxAngularVelocity),
                 nullptr, 1.0f});
    t.push_back({K::Separator});
    t.push_back({K::IntSpinner, "Max rendered node level", &p.maxRenderedNodeLevel, setting(Setting::maxRenderedNodeLevel)});
    t.push_back({K::Panel, "Graceful degradation"});
    t.push_back({K::Checkbox, "Enable", &p.gracefulDegradation, setting(Setting::gracefulDegradation)});
    // The step is a float in every row; 100.0f becomes the int 100 when the spinner is drawn.
    t.push_back({K::IntSpinner, "Max processed nodes", &s.maxNumProcessedNodes, setting(Setting::maxProcessedNodes),
                 gracefulOn, 100.0f});
    t.push_back({K::End});
    t.push_back({K::Panel, "Scheduler rate"});
    // Both buttons write schedulerRateChoice, 0 for this one and 1 for the next, before the
    // callback runs. The nullptr and 0.0f are there only to reach the choice field.
    t.push_back({K::RadioButton, "1000 Hz", &p.schedulerRateChoice, panel::schedulerRate, nullptr, 0.0f, 0});
    t.push_back({K::RadioButton, p.alternativeRateLabel, &p.schedulerRateChoice, panel::schedulerRate, nullptr, 0.0f,
                 1});
    t.push_back({K::End});
    t.push_back({K::Separator});
}

void switches(std::vector<Control>& t, PanelContext& c) {
    SceneConfiguration& s = c.scene;
    PanelVariables& p = c.panel;
    t.push_back({K::Checkbox, "Render forces to device", &s.enableForces, setting(Setting::renderForces)});
    t.push_back({K::Checkbox, "Render torques to device", &s.enableTorques, setting(Setting::renderTorques), sixOutputs});
    t.push_back({K::Checkbox, "Enable BD-Tree", &s.enableNestedTree, setting(Setting::enableBDTree)});
    t.push_back({K::Checkbox, "Enable temporal coherence", &p.temporalCoherence, setting(Setting::temporalCoherence),
                 bdTreeHidden});
    t.push_back({K::Checkbox, "Enable rotational DOFs", &p.rotationalDOFs, setting(Setting::rotationalDOFs)});
    t.push_back({K::Checkbox, "Display BD-Tree", &p.displayBDTree, setting(Setting::displayBDTree)});
    // No callback is needed: the checkbox writes the int, and drawObjects in ui/display.cpp reads
    // it at every frame.
    t.push_back({K::Checkbox, "Display distance field box", &p.displayDistanceFieldBox});
    t.push_back({K::Checkbox, "Display manipulandum", &s.renderManipulandum});
    if (c.developerMode)
        t.push_back({K::Checkbox, "Display contact info", &p.displayContactInfo, setting(Setting::displayContactInfo)});
    t.push_back({K::Checkbox, "Display forces and torques", &p.displayForcesAndTorques});
    t.push_back({K::Checkbox, "Exit if too high force encountered", &s.enableForceSafetySwitch,
                 setting(Setting::forceSafetySwitch)});
    t.push_back({K::Separator});
    t.push_back({K::Checkbox, "Use voxmap instead of distance field", &p.useVoxmap, setting(Setting::useVoxmap),
                 noDistanceFieldMode});
    t.push_back({K::Separator});
}

void bufferRecording(std::vector<Control>& t, PanelContext& c) {
    // Developer mode is read while the table is built, so a later change shows only in a newly
    // built table.
    if (!c.developerMode) return;
    PanelVariables& p = c.panel;
    t.push_back({K::Panel, "Buffer recording"});
    t.push_back({K::Checkbox, "Enable read buffer", &p.enableReadBuffer});
    t.push_back({K::Checkbox, "Enable write buffer", &p.enableWriteBuffer});
    t.push_back({K::Button, "Start", nullptr, panel::startRecording});
    t.push_back({K::Button, "Stop", nullptr, panel::stopRecording});
    t.push_back({K::Separator});
    // Two rows share this label: for findControl, occurrence 0 is the read buffer's name and
    // occurrence 1 the write buffer's.
    t.push_back({K::TextField, "Filename: ", p.readBufferName});
    t.push_back({K::TextField, "Filename: ", p.writeBufferName});
    t.push_back({K::Checkbox, "Playback forces", &p.playbackForces, setting(Setting::playbackForces)});
    t.push_back({K::End});
}

void texts(std::vector<Control>& t, PanelContext& c) {
    t.push_back({K::Separator});
    // The row keeps the pointer, not a copy, so rewriting the buffer changes the text without a
    // new table. The panel still has to be asked for a redraw to show it.
    t.push_back({K::StaticText, c.panel.stiffnessText});
    t.push_back({K::StaticText, c.panel.forceText});
    t.push_back({K::Separator});
    t.push_back({K::StaticText, "Drag the mouse to control the camera."});
    t.push_back({K::StaticText, "Workspace indexing: use handle button."});
    t.push_back({K::Separator});
    t.push_back({K::StaticText, "Reduced deformable models with a point shell"});
    t.push_back({K::StaticText, "and a BD-Tree, felt through a virtual coupling."});
    t.push_back({K::Separator});
    t.push_back({K::Button, "Exit program", nullptr, panel::exitProgram});
}

}  // namespace

// The call order is the order on screen. Sections that do not apply add nothing, so the index of a
// row differs between scenes and modes; findControl is the steadier way to reach one.
std::vector<Control> buildControlTable(PanelContext& c) {
    std::vector<Control> table;
    virtualCoupling(table, c);
    deformableObject(table, c);
    sound(table, c);
    deformableDistanceField(table, c);
    motionAndTree(table, c);
    switches(table, c);
    bufferRecording(table, c);
    texts(table, c);
    return table;
}

// Counts occurrence down at matching labels only, since && stops before the decrement elsewhere.
// For "Enable" and occurrence 1, the saturation checkbox lowers it to 0 and the next "Enable" is
// returned: the deformable distance field's if the scene has one, otherwise graceful
// degradation's. Rows without a label, such as End, never reach strcmp. The result points into the
// table and is valid only while the table is unchanged.
const Control* findControl(const std::vector<Control>& table, const char* label, int occurrence) {
    for (const Control& control : table)
        if (control.label && std::strcmp(control.label, label) == 0 && occurrence-- == 0) return &control;
    return nullptr;
}

// Replays the nesting that drawRow goes through, but ignores whether a rollout is collapsed. For
// example, the first "Mass-proportional" has no condition, yet the result is false when
// enableDeformations is 0, because the Damping rollout around it pushed false.
bool controlEnabled(const std::vector<Control>& table, const Control& control, const PanelContext& context) {
    // Walk from the top, keeping the enabling of the open groups.
    std::vector<bool> groups{true};
    for (const Control& row : table) {
        bool here = groups.back() && (!row.enabledWhen || row.enabledWhen(context));
        // Rows are compared by address, so control must be an element of this table, as
        // findControl returns it; a copy gives false. Testing before the push lets a group row
        // answer for itself.
        if (&row == &control) return here;
        // The bottom entry is never popped, even by a surplus End, so groups.back() stays valid.
        if (row.kind == K::Rollout || row.kind == K::Panel) groups.push_back(here);
        else if (row.kind == K::End && groups.size() > 1) groups.pop_back();
    }
    return false;
}
