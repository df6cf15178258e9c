#pragma once
// The control panel described once, as a table: each row is one control
// with its label, kind, variable, callback and the condition under which it
// is enabled. The panel window draws the table (controlPanel.h). A control
// that edits a setting does what the setting table's row does.

#include <vector>

#include "scene/settingTable.h"

enum class ControlKind {
    Rollout,  // a collapsing section, closed at start; its rows up to the matching End
    Panel,    // a bordered group; its rows up to the matching End
    End,
    FloatSpinner,
    IntSpinner,
    Checkbox,     // an int variable, 0 or 1
    RadioButton,  // an int variable that takes `choice` when this button is picked
    Button,
    TextField,   // a char[kPanelTextSize] variable
    StaticText,  // the label is the text (it may be a buffer the callbacks rewrite)
    Separator,
};

using ControlCallback = SettingCallback;
using EnabledWhen = bool (*)(const PanelContext&);

struct Control {
    ControlKind kind;
    const char* label = nullptr;
    void* variable = nullptr;
    ControlCallback callback = nullptr;
    EnabledWhen enabledWhen = nullptr;  // null: always enabled
    float step = 0.0f;                  // spinners: the step of one click (0: the default)
    int choice = 0;                     // radio buttons
};

// The whole panel for this scene and mode, top to bottom. Controls that the
// scene does not have (sound, deformable distance field, developer mode) are
// left out.
std::vector<Control> buildControlTable(PanelContext& context);

// The row with this label (the first, or the n-th of several), or null.
const Control* findControl(const std::vector<Control>& table, const char* label, int occurrence = 0);

// Whether the row is enabled, taking the panels and rollouts around it into
// account.
bool controlEnabled(const std::vector<Control>& table, const Control& control, const PanelContext& context);
