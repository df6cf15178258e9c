// The control panel window under X: instant clicks sent by xdotool, all of
// them before the panel draws its next frame, each reach the button.

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "config/sceneConfiguration.h"
#include "graphics/glContext.h"
#include "graphics/glutDisplay.h"
#include "support/privateDisplay.h"
#include "support/tempDir.h"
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
    // A display of its own: on the shared one, a window that another test
    // opens over the panel would take some of the clicks.
    TempDir dir;
    PrivateDisplay display(dir.path() / "xserver", 60);
    ASSERT_FALSE(display.name().empty()) << "the test needs Xvfb";
    setenv("DISPLAY", display.name().c_str(), 1);
    ASSERT_TRUE(createGLUTContext("panel click test")) << "no connection to " << display.name();
    glutDisplayFunc([] {});  // the graphics window's; nothing to draw
    SceneConfiguration scene{};  // the panel opens beside the graphics window's width
    scene.windowWidth = 800;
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
    // Closed while its server still runs: the server goes with `display`.
    closeDisplay();
}
}  // namespace
