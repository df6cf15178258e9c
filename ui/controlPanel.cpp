/*
 * Runs an ImGui panel in its own GLUT window, drawn from the rows of a control table. The input
 * callbacks only turn GLUT events into PanelInputEvents, which ControlPanel::input queues together
 * with a request for frames. ControlPanel::idle later makes the panel's window current, hands over
 * queued input and walks the table with drawRow, which edits the bound variables and runs the row
 * callbacks. The window callbacks reach the panel through thePanel, so the constructor sets that
 * pointer before it installs them.
 */
#include "ui/controlPanel.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

namespace {

// GLUT callbacks are plain functions without a user pointer, so they find the panel here.
// Constructing a second ControlPanel would replace the first.
ControlPanel* thePanel = nullptr;

constexpr int kPanelWidth = 420;
constexpr int kPanelHeight = 1000;
constexpr float kFieldWidth = 110.0f;

// Every input event waits in the panel's queue (panelInput.h) and asks for
// the frames that hand it over.
PanelInputEvent pointerEvent(PanelInputEvent::Kind kind, int x, int y) {
    PanelInputEvent e;
    e.kind = kind;
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    return e;
}
PanelInputEvent keyEvent(PanelInputEvent::Kind kind, int code, bool down) {
    PanelInputEvent e;
    e.kind = kind;
    e.code = code;
    e.down = down;
    const int m = glutGetModifiers();  // only valid inside the input callback
    e.ctrl = (m & GLUT_ACTIVE_CTRL) != 0;
    e.shift = (m & GLUT_ACTIVE_SHIFT) != 0;
    e.alt = (m & GLUT_ACTIVE_ALT) != 0;
    return e;
}
void keyboard(unsigned char c, int, int) { thePanel->input(keyEvent(PanelInputEvent::Kind::Key, c, true)); }
void keyboardUp(unsigned char c, int, int) { thePanel->input(keyEvent(PanelInputEvent::Kind::Key, c, false)); }
void special(int key, int, int) { thePanel->input(keyEvent(PanelInputEvent::Kind::SpecialKey, key, true)); }
void specialUp(int key, int, int) { thePanel->input(keyEvent(PanelInputEvent::Kind::SpecialKey, key, false)); }
void mouse(int button, int state, int x, int y) {
    // ImGui numbers the buttons left 0, right 1, middle 2, while GLUT has middle before right, so
    // the code cannot be passed through unchanged. Other buttons give -1 and are dropped.
    const int index = button == GLUT_LEFT_BUTTON ? 0 : button == GLUT_RIGHT_BUTTON ? 1 : button == GLUT_MIDDLE_BUTTON ? 2 : -1;
    if (index < 0) return;
    PanelInputEvent e = pointerEvent(PanelInputEvent::Kind::Button, x, y);
    e.code = index;
    e.down = state == GLUT_DOWN;
    thePanel->input(e);
}
void wheel(int, int direction, int x, int y) {
    PanelInputEvent e = pointerEvent(PanelInputEvent::Kind::Wheel, x, y);
    e.wheel = direction > 0 ? 1 : -1;
    thePanel->input(e);
}
void motion(int x, int y) { thePanel->input(pointerEvent(PanelInputEvent::Kind::Move, x, y)); }
void reshape(int w, int h) {
    // The backend stores the new size in io.DisplaySize, from which draw takes the ImGui window
    // size and the viewport.
    ImGui_ImplGLUT_ReshapeFunc(w, h);
    thePanel->requestRedraw();
}

void installCallbacks() {
    // A display request from GLUT only books one frame; the drawing itself is left to idle.
    glutDisplayFunc([] { thePanel->requestRedraw(1); });
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutPassiveMotionFunc(motion);
    glutMouseWheelFunc(wheel);
}

bool checkbox(const char* label, int* v) {
    // ImGui edits a bool but the table's variables are ints, so the value passes through b and is
    // written back only after a click.
    bool b = *v != 0;
    if (!ImGui::Checkbox(label, &b)) return false;
    *v = b ? 1 : 0;
    return true;
}

// Draws one control; true when the user changed it.
bool drawControl(const Control& c, NumberFieldState& field) {
    switch (c.kind) {
        case ControlKind::FloatSpinner:
            // A row step of 0 selects the default, 0.1 here and 1 for the integer spinner.
            return floatField(c.label, *static_cast<float*>(c.variable), c.step > 0 ? c.step : 0.1f, kFieldWidth,
                              field);
        case ControlKind::IntSpinner:
            return intField(c.label, *static_cast<int*>(c.variable), c.step > 0 ? static_cast<int>(c.step) : 1,
                            kFieldWidth, field);
        case ControlKind::Checkbox:
            return checkbox(c.label, static_cast<int*>(c.variable));
        case ControlKind::RadioButton:
            // A click stores c.choice in the variable, so the buttons of one group need the same
            // pointer and different choices.
            return ImGui::RadioButton(c.label, static_cast<int*>(c.variable), c.choice);
        case ControlKind::Button:
            return ImGui::Button(c.label);
        case ControlKind::TextField:
            ImGui::SetNextItemWidth(kFieldWidth * 1.5f);
            return ImGui::InputText(c.label, static_cast<char*>(c.variable), kPanelTextSize);
        case ControlKind::StaticText:
            ImGui::TextUnformatted(c.label);
            return false;
        case ControlKind::Separator:
            ImGui::Separator();
            return false;
        default:
            return false;
    }
}

}  // namespace

ControlPanel* controlPanel() { return thePanel; }

ControlPanel::ControlPanel(PanelContext& context, int graphicsWindow)
    : context_(context), graphicsWindow_(graphicsWindow) {
    thePanel = this;
    glutInitWindowPosition(context.scene.windowWidth + 10, 0);
    glutInitWindowSize(kPanelWidth, kPanelHeight);
    // Creating a window makes it current, and the ImGui backends and installCallbacks below depend
    // on that to attach to this one.
    window_ = glutCreateWindow("Controls");
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // no layout file left behind
    ImGui::StyleColorsLight();
    // Compact rows, so the whole panel fits the window with its sections closed.
    ImGui::GetStyle().ItemSpacing.y = 2.0f;
    ImGui::GetStyle().FramePadding.y = 1.0f;
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    installCallbacks();
    glutSetWindow(graphicsWindow_);
}

void ControlPanel::requestRedraw(int frames) {
    // Requests do not add up: with 2 frames pending, asking for 3 leaves 3 and asking for 1 leaves
    // 2.
    if (pendingRedraws_ < frames) pendingRedraws_ = frames;
}

void ControlPanel::input(const PanelInputEvent& event) {
    input_.push(event);
    requestRedraw();
}

void ControlPanel::idle() {
    // Queued input keeps the frames coming until all of it is handed over,
    // and one more shows its result.
    if (!input_.empty()) requestRedraw(2);
    // While the table is empty the pending count is kept, so frames requested before setTable are
    // drawn after it.
    if (pendingRedraws_ <= 0 || table_.empty()) return;
    pendingRedraws_--;
    int current = glutGetWindow();
    glutSetWindow(window_);
    draw();
    glutSetWindow(current);
}

void ControlPanel::draw() {
    // Input is handed over before the new frame begins, so that this frame's controls see it.
    input_.deliverFrame();
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("Controls", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse);
    // The first entry stands for the window itself. Each group row pushes one entry and its End
    // pops it, so the table's groups must be balanced.
    std::vector<bool> open{true};
    for (int i = 0; i < static_cast<int>(table_.size()); i++) drawRow(i, open);
    ImGui::End();
    ImGui::Render();
    glViewport(0, 0, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y));
    glClearColor(0.92f, 0.92f, 0.92f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glutSwapBuffers();
}

// Rows inside a closed rollout are skipped; groups nest, and a disabled group
// disables everything in it.
void ControlPanel::drawRow(int index, std::vector<bool>& open) {
    const Control& c = table_[index];
    const bool isGroup = c.kind == ControlKind::Rollout || c.kind == ControlKind::Panel;
    if (c.kind == ControlKind::End) {
        bool wasShown = open.back();
        open.pop_back();
        // Only a shown group still has its Indent and BeginDisabled outstanding, so only its End
        // undoes them.
        if (wasShown) {
            ImGui::Unindent();
            ImGui::EndDisabled();
        }
        return;
    }
    if (!open.back()) {
        // A group inside a closed one needs an entry too; otherwise its End would pop the entry of
        // the enclosing group.
        if (isGroup) open.push_back(false);
        return;
    }
    // The row number as ID keeps controls with equal labels apart, such as the several "Enable"
    // checkboxes.
    ImGui::PushID(index);
    const bool enabled = !c.enabledWhen || c.enabledWhen(context_);
    ImGui::BeginDisabled(!enabled);
    if (isGroup) {
        bool shown = true;
        if (c.kind == ControlKind::Rollout) shown = ImGui::CollapsingHeader(c.label);
        else ImGui::TextUnformatted(c.label);
        open.push_back(shown);
        // A shown group leaves BeginDisabled in force for its rows until End; a closed one draws
        // no rows and ends it at once.
        if (shown) ImGui::Indent();
        else ImGui::EndDisabled();
        ImGui::PopID();
        return;
    }
    // When a row without a callback changes, its variable is written but no redisplay of the
    // graphics window is posted here.
    if (drawControl(c, fields_[index]) && c.callback) {
        c.callback(context_);
        glutPostWindowRedisplay(graphicsWindow_);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}
