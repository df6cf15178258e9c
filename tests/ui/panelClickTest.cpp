// The control panel window under X: instant clicks sent by xdotool, all of
// them before the panel draws its next frame, each reach the button.

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "config/sceneConfiguration.h"
#include "graphics/glContext.h"
#include "ui/controlPanel.h"

namespace {
int clicks = 0;

// Handles the window events that arrived and lets the panel draw.
void pump(ControlPanel& panel, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        glutMainLoopEvent();
        panel.idle();
    }
}

TEST(PanelWindow, EveryInstantXdotoolClickReachesItsButton) {
    ASSERT_TRUE(createGLUTContext("panel click test")) << "the test needs an X display (Xvfb)";
    glutDisplayFunc([] {});  // the graphics window's; nothing to draw
    SceneConfiguration scene;
    PanelVariables variables;
    PanelContext context{scene, variables};
    ControlPanel panel(context, glutGetWindow());
    panel.setTable({{ControlKind::Button, "Count the clicks", nullptr, [](PanelContext&) { clicks++; }}});
    panel.requestRedraw(5);
    pump(panel, 50);
    const int kClicks = 18;
    // Press and release back to back, eighteen times, while the panel draws
    // nothing: every event waits for the panel's next frames.
    const std::string command = "xdotool search --sync --name '^Controls$' mousemove --window %1 40 15 sleep 0.2 click "
                                "--repeat " + std::to_string(kClicks) + " --delay 0 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clicks < kClicks && std::chrono::steady_clock::now() < deadline) pump(panel, 10);
    pump(panel, 20);
    EXPECT_EQ(clicks, kClicks);
}
}  // namespace
