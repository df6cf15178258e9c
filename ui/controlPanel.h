#pragma once
// The "Controls" window: a second GLUT window drawn with Dear ImGui from the
// control table.

#include <vector>

#include "ui/controlTable.h"
#include "ui/panelFields.h"
#include "ui/panelInput.h"

class ControlPanel {
public:
    // Creates the window at x = windowWidth + 10, y = 0 and sets up Dear
    // ImGui in it; the graphics window is made current again afterwards.
    ControlPanel(PanelContext& context, int graphicsWindow);

    // Builds the table once the scene exists (the callbacks reach into it).
    void setTable(std::vector<Control> table) {
        table_ = std::move(table);
        fields_.assign(table_.size(), NumberFieldState{});
    }
    const std::vector<Control>& table() const { return table_; }

    // Asks for a redraw of the panel (read-outs change, the user acts).
    void requestRedraw(int frames = 3);
    // From the idle function: redraws while redraws are pending.
    void idle();
    // An input event of the panel window, handed to the controls over the
    // next frames.
    void input(const PanelInputEvent& event);

    int window() const { return window_; }

private:
    static void display();
    void draw();
    void drawRow(int index, std::vector<bool>& openGroups);

    PanelContext& context_;
    std::vector<Control> table_;
    std::vector<NumberFieldState> fields_;  // one per row, used by the number fields
    PanelInputQueue input_;
    int window_ = 0;
    int graphicsWindow_ = 0;
    int pendingRedraws_ = 0;
};

// The one panel of the process, for the window callbacks.
ControlPanel* controlPanel();
