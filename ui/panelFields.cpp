#include "ui/panelFields.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The whole text, bar surrounding blanks, as a finite number.
bool parseNumber(const char* text, double& out) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(value)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    out = value;
    return true;
}

// The field for a value shown with `format`; `integer` values are rounded
// when taken. Returns the value to take, or `value` itself.
double numberField(const char* label, double value, double step, bool integer, float width,
                   NumberFieldState& state) {
    ImGui::PushID(label);
    ImGui::BeginGroup();
    if (!state.editing) {
        if (integer) std::snprintf(state.text, sizeof state.text, "%d", static_cast<int>(value));
        else std::snprintf(state.text, sizeof state.text, "%.4g", value);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float button = ImGui::GetFrameHeight();
    ImGui::SetNextItemWidth(width - 2 * (button + style.ItemInnerSpacing.x) > 1.0f
                                ? width - 2 * (button + style.ItemInnerSpacing.x)
                                : 1.0f);
    // The text is copied into state.text at every edit, so it is there
    // whichever way the field is left.
    ImGui::InputText("##value", state.text, sizeof state.text,
                     integer ? ImGuiInputTextFlags_CharsDecimal : ImGuiInputTextFlags_CharsScientific);
    const bool active = ImGui::IsItemActive();
    double result = value;
    if (state.editing && !active) {
        double typed;
        if (parseNumber(state.text, typed)) result = integer ? std::round(typed) : typed;
    }
    state.editing = active;
    ImGui::PushButtonRepeat(true);
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    if (ImGui::Button("-", ImVec2(button, button))) result = value - step;
    ImGui::SameLine(0, style.ItemInnerSpacing.x);
    if (ImGui::Button("+", ImVec2(button, button))) result = value + step;
    ImGui::PopButtonRepeat();
    const char* shownEnd = ImGui::FindRenderedTextEnd(label);
    if (shownEnd != label) {
        ImGui::SameLine(0, style.ItemInnerSpacing.x);
        ImGui::TextUnformatted(label, shownEnd);
    }
    ImGui::EndGroup();
    ImGui::PopID();
    return result;
}
}  // namespace

bool floatField(const char* label, float& value, float step, float width, NumberFieldState& state) {
    const double result = numberField(label, value, step, false, width, state);
    if (result == static_cast<double>(value)) return false;
    // Values past float's range are refused, as text that is no number is.
    if (std::fabs(result) > 3.4e38) return false;
    value = static_cast<float>(result);
    return true;
}

bool intField(const char* label, int& value, int step, float width, NumberFieldState& state) {
    const double result = numberField(label, value, step, true, width, state);
    if (result == static_cast<double>(value) || result > INT_MAX || result < INT_MIN) return false;
    value = static_cast<int>(result);
    return true;
}
