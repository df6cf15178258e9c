#pragma once
// The panel's number fields: a text field with step buttons. What the user
// types stays in the field until it is confirmed, by Enter or by leaving the
// field (Tab, a click elsewhere); only then is the value parsed and, when it
// is a finite number, taken. A half-typed value never reaches the
// simulation, and a typed value is never dropped for want of an Enter.

struct NumberFieldState {
    char text[64] = "";
    bool editing = false;
};

// `width` is the whole field's, buttons included; label as ImGui takes it.
// True when the value changed (a confirmed entry or a step button).
bool floatField(const char* label, float& value, float step, float width, NumberFieldState& state);
bool intField(const char* label, int& value, int step, float width, NumberFieldState& state);
