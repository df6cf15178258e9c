// The panel's input queue and number fields, driven frame by frame through
// Dear ImGui without a window: instant clicks, several clicks before one
// frame, and typed values confirmed by Enter or by leaving the field.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "ui/panelFields.h"
#include "ui/panelInput.h"

namespace {

class PanelInput : public testing::Test {
public:
    void SetUp() override {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels;
        int width, height;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.KeyMap[ImGuiKey_Enter] = 13;
        io.KeyMap[ImGuiKey_Tab] = '\t';
        io.KeyMap[ImGuiKey_Backspace] = 8;
        // A first frame lays the widgets out, so their places are known.
        frame();
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // One panel frame: a button, a float field, an int field.
    void frame() {
        queue.deliverFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
        if (ImGui::Button("Count", ImVec2(120, 0))) clicks++;
        buttonCenter = center();
        if (floatField("Stiffness", value, 0.5f, 200, floatState)) changes++;
        fieldCenter = ImVec2(ImGui::GetItemRectMin().x + 20, (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        if (intField("Nodes", nodes, 1, 200, intState)) changes++;
        ImGui::End();
        ImGui::Render();
    }
    static ImVec2 center() {
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        return ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
    }
    void drain() {
        for (int i = 0; i < 200 && !queue.empty(); ++i) frame();
        frame();
    }

    void move(ImVec2 p) { queue.push({PanelInputEvent::Kind::Move, 0, false, 0, p.x, p.y}); }
    // Press and release with nothing in between: what an instant click gives.
    void click(ImVec2 p) {
        move(p);
        queue.push({PanelInputEvent::Kind::Button, 0, true, 0, p.x, p.y});
        queue.push({PanelInputEvent::Kind::Button, 0, false, 0, p.x, p.y});
    }
    void key(int c) {
        queue.push({PanelInputEvent::Kind::Key, c, true});
        queue.push({PanelInputEvent::Kind::Key, c, false});
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) key(*c);
    }
    // Clicks into the float field and replaces its text.
    void retype(const char* text) {
        click(fieldCenter);
        for (int i = 0; i < 8; ++i) key(8);
        queue.push({PanelInputEvent::Kind::SpecialKey, 0, false});  // a stray special release changes nothing
        type(text);
    }

    ImGuiContext* context = nullptr;
    PanelInputQueue queue;
    int clicks = 0, changes = 0;
    float value = 1.0f;
    int nodes = 10;
    NumberFieldState floatState, intState;
    ImVec2 buttonCenter, fieldCenter;
};

TEST_F(PanelInput, EveryInstantClickReachesItsButtonHoweverManyWaitForOneFrame) {
    for (int batch : {1, 18}) {
        clicks = 0;
        for (int i = 0; i < batch; ++i) click(buttonCenter);
        drain();
        EXPECT_EQ(clicks, batch) << batch << " clicks queued before one frame";
    }
}

TEST_F(PanelInput, ATypedValueIsTakenOnEnterOrWhenTheFieldIsLeftAndNotBefore) {
    struct Case {
        const char* text;
        std::function<void(PanelInput&)> leave;
        float expected;
        int changes;
    };
    const Case cases[] = {
        {"2.5", [](PanelInput& t) { t.key(13); }, 2.5f, 1},                       // Enter
        {"7", [](PanelInput& t) { t.click(t.buttonCenter); }, 7.0f, 1},            // a click on another control
        {"1e-3", [](PanelInput& t) { t.key('\t'); }, 0.001f, 1},                  // Tab to the next control
        {"abc", [](PanelInput& t) { t.key(13); }, 1.0f, 0},                       // no number: nothing taken
    };
    for (const Case& c : cases) {
        value = 1.0f;
        changes = 0;
        retype(c.text);
        drain();
        EXPECT_EQ(value, 1.0f) << c.text << ": taken before it was confirmed";
        EXPECT_EQ(changes, 0) << c.text;
        c.leave(*this);
        drain();
        EXPECT_EQ(value, c.expected) << c.text;
        EXPECT_EQ(changes, c.changes) << c.text;
    }
}

TEST_F(PanelInput, StepButtonsChangeTheValueAtOnce) {
    const ImVec2 field = fieldCenter;
    // The "+" button sits right of the text, at the field's right end.
    click(ImVec2(field.x - 20 + 200 - ImGui::GetFrameHeight() / 2, field.y));
    drain();
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(changes, 1);
}

}  // namespace
