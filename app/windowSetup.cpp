/*
 * Opens the graphics window, sets its OpenGL state and adds the control panel.
 * createGraphicsWindow must run first: the OpenGL calls need the context it creates, and the panel
 * needs the window number it stores.
 */
#include "app/windowSetup.h"

#include "graphics/glHeaders.h"

#include <cstdio>
#include <cstdlib>

#include "graphics/glutDisplay.h"
#include "ui/display.h"
#include "ui/idle.h"
#include "ui/keyboard.h"
#include "ui/mouse.h"
#include "ui/windowTitle.h"

void createGraphicsWindow(int& toolkitArgc, char** toolkitArgv, UiScene& ui) {
    if (!initGLUTDisplay(toolkitArgc, toolkitArgv)) std::exit(1);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(ui.scene.windowWidth, ui.scene.windowHeight);
    glutInitWindowPosition(0, 0);
    // GLUT applies the mode, size and position set above to windows created afterwards, whereas
    // the callbacks below attach to the current window, so this call must stay between them.
    ui.graphicsWindow = glutCreateWindow(kWindowTitle);
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    // The space bar holds the handle button: one press, one release.
    glutIgnoreKeyRepeat(1);
    glutReshapeFunc(reshape);
    glutMouseFunc(mouseButton);
    glutMotionFunc(mouseMotion);
}

void initGraphicsState(UiScene& ui) {
    const SceneConfiguration& s = ui.scene;
    glClearColor(s.backgroundColorR / 255.0f, s.backgroundColorG / 255.0f, s.backgroundColorB / 255.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    // The clipping distances follow the camera radius (the scene assembly
    // creates the camera with the same radius).
    ui.nearDistance = 0.01 * s.cameraRadius;
    // A radius of 17.5 gives 0.175 and 1750. Both distances are set before reshape sets up the
    // projection.
    ui.farDistance = 100.0 * s.cameraRadius;
    reshape(s.windowWidth, s.windowHeight);
    std::printf("Graphics initialization complete.\n");
}

void createControlPanel(UiScene& ui) {
    ui.controlPanel = std::make_unique<ControlPanel>(ui.panelContext, ui.graphicsWindow);
}
