/*
 * Draws the graphics window: each frame sets the camera's view, then draws the lit objects, the
 * diagnostic layers and the text overlay, after which display passes it to the capture and swaps.
 * Poses and deformation come from ui.snapshot, while contact lists and tree spheres are first
 * copied from the haptic state into buffers of UiScene. One rigidObject serves both the simulated
 * pose and the device pose, so the order inside drawObjects matters. buildSphereLists has to run
 * before tree spheres can be drawn.
 */
#include "ui/display.h"

#include "graphics/glHeaders.h"

#include <cstdio>
#include <mutex>

#include "graphics/boundingBoxDrawing.h"
#include "graphics/groundPlane.h"
#include "graphics/lighting.h"
#include "graphics/sceneObjectReduced.h"
#include "graphics/sceneObjectRigid.h"
#include "servo/hapticState.h"
#include "ui/cameraView.h"
#include "ui/domainDrawing.h"
#include "scene/orbitCamera.h"
#include "ui/overlayDraw.h"
#include "ui/uiScene.h"

namespace {

// Relaxed order is enough for a switch that only selects what to draw.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Widens the snapshot's float pose to the doubles that the setters take. The pose stays on the
// object for the Render and RenderShadow calls that follow.
void placeRigidObject(SceneObjectRigid& object, const float position[3], const float rotation[9]) {
    double t[3], R[9];
    for (int i = 0; i < 3; i++) t[i] = position[i];
    for (int i = 0; i < 9; i++) R[i] = rotation[i];
    object.SetTranslation(t);
    object.SetRotation(R);
}

// Rest position plus the deformation U_p q of point-shell point p. The
// snapshot's float q comes from operator new, aligned to 16 bytes as the
// modal rows need.
void pointPosition(const UiScene& ui, int p, float out[3]) {
    // Only the first three of the four floats are used. Rest positions are packed as x, y, z, so
    // point 5 starts at index 15.
    alignas(16) float u[4];
    ui.pointShellModes->assembleVertex(p, ui.snapshot->qFloat.data(), u);
    for (int a = 0; a < 3; a++) out[a] = ui.restPositions[3 * p + a] + u[a];
}

void drawPoints(const UiScene& ui, const int* points, int count) {
    glBegin(GL_POINTS);
    for (int i = 0; i < count; i++) {
        float x[3];
        pointPosition(ui, points[i], x);
        glVertex3fv(x);
    }
    glEnd();
}

void drawContacts(UiScene& ui) {
    int numEvaluated = 0, numContact = 0;
    // The lists hold point-shell indices, not positions; drawPoints works out where the
    // deformation has moved each point. The counts come back separately, as the vectors' sizes do
    // not tell them.
    ui.state->copyContactLists(ui.evaluatedPoints.data(), numEvaluated, ui.contactPoints.data(), numContact);
    glPointSize(5);
    glColor3f(0, 0, 1);
    drawPoints(ui, ui.evaluatedPoints.data(), numEvaluated);
    glColor3f(1, 0, 0);
    drawPoints(ui, ui.contactPoints.data(), numContact);
}

void drawTreeSpheres(UiScene& ui) {
    TraversalBuffers& t = ui.state->traversal;
    int count;
    {
        // One lock covers the count and both arrays, so they belong together. Drawing starts after
        // the lock is released, so the GL calls do not hold up others waiting for servoMutex.
        std::lock_guard lock(ui.state->servoMutex);
        count = t.displaySphereCount;
        ui.spherePoints.assign(t.displaySpherePoints.begin(), t.displaySpherePoints.begin() + count);
        ui.sphereRadii.assign(t.displaySphereRadii.begin(), t.displaySphereRadii.begin() + count);
    }
    glPointSize(5);
    glColor3f(1, 0, 0);
    for (int i = 0; i < count; i++) {
        float x[3];
        pointPosition(ui, ui.spherePoints[i], x);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glPushMatrix();
        glTranslatef(x[0], x[1], x[2]);
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
        // The lists contain unit spheres, so scaling by a radius of 2.5 gives a sphere of that
        // radius around the point translated to above.
        glScalef(ui.sphereRadii[i], ui.sphereRadii[i], ui.sphereRadii[i]);
        glCallList(ui.sphereList);
        glDisable(GL_BLEND);
        glCallList(ui.wireSphereList);
        glPopMatrix();
    }
}

// The centre points of the tree's nodes down to the rendered level, and
// optionally their normals.
void drawTreeNodes(UiScene& ui, bool normals) {
    const int maxLevel = ui.panel.maxRenderedNodeLevel;
    glColor3f(1.0f, 0.0f, normals ? 1.0f : 0.0f);  // points red, normals magenta
    glPointSize(3);
    glBegin(normals ? GL_LINES : GL_POINTS);
    for (const BDTreeNode& node : ui.tree->nodes()) {
        // The limit itself is included: with maxLevel 2, nodes of level 2 are drawn and those of
        // level 3 skipped.
        if (node.level > maxLevel) continue;
        float x[3];
        pointPosition(ui, node.centerPoint, x);
        glVertex3fv(x);
        if (!normals) continue;
        float n[3];
        ui.state->currentNormal(node.centerPoint, n);
        // GL_LINES takes vertices in pairs, the node's point above and this end. The line runs
        // against the normal, for 0.4 of its length.
        glVertex3f(x[0] - 0.4f * n[0], x[1] - 0.4f * n[1], x[2] - 0.4f * n[2]);
    }
    glEnd();
}

void drawAxes() {
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_LINES);
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const float* a : axes) {
        // The unit vector doubles as the colour: x is red, y green and z blue.
        glColor3fv(a);
        glVertex3f(0, 0, 0);
        glVertex3fv(a);
    }
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
}

void drawFieldBox(UiScene& ui) {
    const SimulationSnapshot& s = *ui.snapshot;
    const float* R = s.objectRotation;
    // R is stored by rows but OpenGL reads M by columns, so R[0], R[3], R[6] come first, and the
    // position fills M[12] to M[14].
    const double M[16] = {R[0], R[3], R[6], 0, R[1], R[4], R[7], 0, R[2], R[5], R[8], 0,
                          s.objectPosition[0], s.objectPosition[1], s.objectPosition[2], 1};
    glPushMatrix();
    glMultMatrixd(M);
    drawBoundingBox(ui.fieldBox);
    glPopMatrix();
}

// The device pose as visible edges only: the depth of the faces hides the
// edges behind them.
void drawManipulandum(UiScene& ui) {
    const SimulationSnapshot& s = *ui.snapshot;
    placeRigidObject(*ui.rigidObject, s.devicePosition, s.deviceRotation);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    ui.rigidObject->Render();
    // Colour writes must be back on here, or the edges and everything drawn later would stay
    // invisible.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glLineWidth(2);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    ui.rigidObject->RenderEdges();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

const GroundPlane& ground(UiScene& ui) {
    // Computed at first use and then kept, so the floor follows neither the deformation nor a
    // later change of the camera's up vector.
    if (!ui.ground) {
        double min[3], max[3], up[3];
        ui.deformableObject->GetRestBounds(min, max);
        ui.camera->getUp(up);
        ui.ground = groundBelow(min, max, up);
    }
    return *ui.ground;
}

// The floor, and on it the shadows of the deformable object and of the
// simulated rigid object (placed before) cast by the first light.
void drawGroundAndShadows(UiScene& ui) {
    const GroundPlane& floor = ground(ui);
    drawGround(floor);
    double light[4];
    // Without a usable shadow light the floor is still drawn, only without shadows.
    if (!shadowLight(*ui.lighting, floor, light)) return;
    beginShadows();
    if (ui.toggles.deformableObject) ui.deformableObject->RenderShadow(floor.plane, light);
    if (ui.toggles.rigidObject) ui.rigidObject->RenderShadow(floor.plane, light);
    endShadows();
}

// The simulated object at its pose (placed before): while the deformable
// distance field is on, as its modes deform it, with its vertices in blue
// on request.
void drawRigidObject(UiScene& ui) {
    if (!ui.heldObject || !ui.state->switches.deformableDistanceFieldEnabled.load(kRelaxed)) {
        ui.rigidObject->Render();
        return;
    }
    glPushMatrix();
    // heldObject is drawn under the transform of rigidObject; the push and pop keep that transform
    // from the objects drawn next.
    ui.rigidObject->ApplyTransform();
    // The CPU variant is lit by the lights already placed in the scene.
    if (ui.heldObjectOnGPU) ui.heldObject->UseLighting(*ui.lighting);
    ui.heldObject->Render();
    if (ui.toggles.distanceFieldVertices) {
        glDisable(GL_LIGHTING);
        glColor3f(0, 0, 1);
        ui.heldObject->RenderAllVertices();
        // drawObjects goes on to draw lit objects, so lighting has to be on again.
        glEnable(GL_LIGHTING);
    }
    glPopMatrix();
}

void drawObjects(UiScene& ui) {
    const SimulationSnapshot& s = *ui.snapshot;
    ui.deformableObject->UseLighting(*ui.lighting);
    if (ui.scene.renderOnGPU) ui.lighting->apply();
    glEnable(GL_LIGHTING);
    // Has to precede the shadows and drawRigidObject, which use the pose stored in the object and
    // do not read the snapshot's.
    placeRigidObject(*ui.rigidObject, s.objectPosition, s.objectRotation);
    drawGroundAndShadows(ui);
    if (ui.toggles.rigidObject) drawRigidObject(ui);
    if (ui.toggles.deformableObject) ui.deformableObject->Render();
    if (ui.extraGeometry) ui.extraGeometry->Render();
    // Lighting stays off from here, so the edges and the diagnostics after them take their colours
    // straight from glColor.
    glDisable(GL_LIGHTING);
    glColor3f(0, 0, 0);
    if (ui.scene.renderWireframe) ui.deformableObject->RenderEdges();
    glColor3f(0, 0, 0);
    if (ui.panel.displayDistanceFieldBox) drawFieldBox(ui);
    // Comes last because it moves rigidObject to the device pose; the next frame places it back at
    // the simulated one.
    if (ui.scene.renderManipulandum && ui.toggles.rigidObject) drawManipulandum(ui);
}

void drawDiagnostics(UiScene& ui) {
    // Empty vectors would give copyContactLists no storage to write into.
    if (ui.toggles.contacts && !ui.evaluatedPoints.empty()) drawContacts(ui);
    if (ui.panel.displayBDTree && ui.tree) drawTreeSpheres(ui);
    if (ui.toggles.nodePoints && ui.tree) drawTreeNodes(ui, false);
    if (ui.toggles.nodeNormals && ui.tree) drawTreeNodes(ui, true);
    drawDomains(ui);
    if (ui.toggles.axes) drawAxes();
}

// Gathers the overlay's inputs in one struct, so overlayLines needs neither UiScene nor the haptic
// state. A scene without a tree reports 0 nodes.
OverlayInputs overlayInputs(const UiScene& ui) {
    const HapticState& state = *ui.state;
    OverlayInputs in;
    in.deviceOutputDOF = ui.deviceOutputDOF;
    in.displayForcesAndTorques = ui.panel.displayForcesAndTorques;
    in.displayContactInfo = ui.panel.displayContactInfo;
    in.schedulerStopped = ui.schedulerStopped;
    in.paused = ui.paused;
    in.frameDumping = ui.frameDump.on();
    in.overTemperature = ui.temperatureMonitor.showOverTemperatureMessage;
    in.handleFollowsMouse = ui.handle.active();
    in.treeNodeCount = ui.tree ? ui.tree->numNodes() : 0;
    stageDurations(state.timing, in.stageSeconds);
    return in;
}

}  // namespace

void drawFrame() {
    UiScene& ui = uiScene();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    // gluLookAt multiplies the current matrix, so without the reset each view would pile up on the
    // last.
    glLoadIdentity();
    lookThrough(*ui.camera);
    drawObjects(ui);
    drawDiagnostics(ui);
    drawOverlay(overlayLines(*ui.snapshot, overlayInputs(ui), ui.scene.windowWidth, ui.scene.windowHeight),
                ui.scene.windowWidth, ui.scene.windowHeight);
    // glGetError returns one recorded error per call, so at most one is printed a frame, and it
    // may stem from a GL call made before this function.
    if (GLenum error = glGetError(); error != GL_NO_ERROR)
        std::printf("OpenGL Error (inside the display function): %s\n", gluErrorString(error));
}

void display() {
    drawFrame();
    UiScene& ui = uiScene();
    // Runs before the swap, while the back buffer still holds the frame; its content is undefined
    // afterwards.
    ui.frameCapture.frameDrawn(ui.snapshot->servoTick, ui.scene.windowWidth, ui.scene.windowHeight);
    glutSwapBuffers();
}

void reshape(int width, int height) {
    UiScene& ui = uiScene();
    ui.scene.windowWidth = width;
    ui.scene.windowHeight = height;
    setProjection(width, height, ui.nearDistance, ui.farDistance);
    // A reshape may come before the camera exists, in which case the configured radius is used.
    // The scale also depends on the window height, so it is renewed at each reshape.
    ui.handle.setMmPerPixel(
        handleMmPerPixel(ui.camera ? ui.camera->radius() : ui.scene.cameraRadius, height,
                         ui.scene.virtualToPhysicalPositionFactor));
}

void buildSphereLists() {
    UiScene& ui = uiScene();
    // glGenLists(2) reserves two consecutive names and returns the first, hence the + 1 below. An
    // OpenGL context must be current.
    ui.sphereList = glGenLists(2);
    ui.wireSphereList = ui.sphereList + 1;
    glNewList(ui.sphereList, GL_COMPILE);
    // The colour is recorded in the list. Its alpha of 0.35 takes effect only with blending on,
    // which drawTreeSpheres enables around this list.
    glColor4f(1, 1, 1, 0.35f);
    glutSolidSphere(1.0, 25, 25);
    glEndList();
    glNewList(ui.wireSphereList, GL_COMPILE);
    glColor3f(0, 0, 0);
    glutWireSphere(1.0, 25, 25);
    glEndList();
}
