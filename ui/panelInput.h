#pragma once
// The control panel's input on its way from the window toolkit to Dear
// ImGui. The toolkit reports a press and its release as two events that may
// both arrive before the panel draws its next frame; ImGui reads the button
// and key states once a frame, so it would see no change at all. The events
// wait here, in order, and each frame takes them up to the first change of a
// button or key, so every press and every release reaches its control
// however short the click and however slow the frames.

#include <deque>

struct PanelInputEvent {
    enum class Kind { Move, Button, Wheel, Key, SpecialKey };
    Kind kind = Kind::Move;
    int code = 0;       // Button: 0 left, 1 right, 2 middle; Key: the character; SpecialKey: the toolkit's key
    bool down = false;  // Button, Key, SpecialKey
    int wheel = 0;      // Wheel: +1 or -1
    float x = 0, y = 0; // the pointer, for Move, Button and Wheel
    bool ctrl = false, shift = false, alt = false;  // Key and SpecialKey
};

class PanelInputQueue {
public:
    void push(const PanelInputEvent& event) { events_.push_back(event); }
    bool empty() const { return events_.empty(); }

    // Hands the current ImGui context the events of one frame: every event up
    // to and including the first press, release or wheel step; a move after
    // that waits, so a click lands where it was pressed. Call before
    // ImGui::NewFrame.
    void deliverFrame();

private:
    std::deque<PanelInputEvent> events_;
};
