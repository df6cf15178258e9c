/*
 * Replays queued window events into ImGui's input state, a limited batch per frame. deliverFrame
 * takes events from the front, and apply writes each one into the ImGuiIO fields for its kind.
 * Moves are merged until a button, key or wheel event ends the batch; the rest stay queued for
 * later frames.
 */
#include "ui/panelInput.h"

#include <imgui.h>

namespace {
constexpr int kSpecialKeyOffset = 256;  // where the backend's key map puts the toolkit's special keys

void setKey(ImGuiIO& io, int index, bool down) {
    // Codes outside ImGui's key array are dropped.
    if (index >= 0 && index < IM_ARRAYSIZE(io.KeysDown)) io.KeysDown[index] = down;
}

// As the toolkit backend stores them: letters under both cases, and the
// toolkit's control characters 1 to 26 as Ctrl+A to Ctrl+Z.
void setCharacterKey(ImGuiIO& io, int c, bool down) {
    setKey(io, c, down);
    // Code 1, for example, marks 1, 'a' and 'A' together.
    if (c >= 1 && c <= 26) {
        setKey(io, c - 1 + 'a', down);
        setKey(io, c - 1 + 'A', down);
    } else if (c >= 'a' && c <= 'z') {
        setKey(io, c - 'a' + 'A', down);
    } else if (c >= 'A' && c <= 'Z') {
        setKey(io, c - 'A' + 'a', down);
    }
}

void apply(ImGuiIO& io, const PanelInputEvent& e) {
    using Kind = PanelInputEvent::Kind;
    // The position is set along with the button or wheel, so the event acts where it happened.
    if (e.kind == Kind::Move || e.kind == Kind::Button || e.kind == Kind::Wheel) io.MousePos = ImVec2(e.x, e.y);
    if (e.kind == Kind::Key || e.kind == Kind::SpecialKey) {
        io.KeyCtrl = e.ctrl;
        io.KeyShift = e.shift;
        io.KeyAlt = e.alt;
    }
    switch (e.kind) {
        case Kind::Move:
            break;
        case Kind::Button:
            if (e.code >= 0 && e.code < IM_ARRAYSIZE(io.MouseDown)) io.MouseDown[e.code] = e.down;
            break;
        case Kind::Wheel:
            io.MouseWheel += static_cast<float>(e.wheel);
            break;
        case Kind::Key:
            // Codes below 32 are control characters: they change key state but enter no text.
            if (e.down && e.code >= 32) io.AddInputCharacter(static_cast<unsigned>(e.code));
            setCharacterKey(io, e.code, e.down);
            break;
        case Kind::SpecialKey:
            setKey(io, e.code + kSpecialKeyOffset, e.down);
            break;
    }
}
}  // namespace

void PanelInputQueue::deliverFrame() {
    ImGuiIO& io = ImGui::GetIO();
    while (!events_.empty()) {
        const PanelInputEvent& e = events_.front();
        // Worked out before pop_front, which destroys the event that e refers to.
        const bool change = e.kind != PanelInputEvent::Kind::Move;
        apply(io, e);
        events_.pop_front();
        if (change) return;
    }
}
