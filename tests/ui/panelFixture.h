/*
 * Sets up all the control panel needs without opening a window, and lets a test work its controls
 * by label. The constructor fills the scene parameters first, then attaches the field and the
 * point shell to the state, and builds the control table last, from the finished context. After
 * that change() acts as the user would and enabled() asks whether a control can be used.
 */
#pragma once
// A shared state to hand the control panel: a 16^3 half-space field with its
// voxel map (cells of 0.125), a two-point shell with a two-level BD-Tree,
// the scene parameters of a small scene, and the panel built from them.

#include <memory>
#include <vector>

#include "config/sceneConfiguration.h"
#include "geometry/bdTree.h"
#include "geometry/bdTreeRadiusCoefficients.h"
#include "geometry/distanceGrid.h"
#include "reduced/paddedModalMatrix.h"
#include "servo/hapticState.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"
#include "tests/geometry/treeFixtures.h"
#include "ui/controlTable.h"
#include "scene/orbitCamera.h"
#include "scene/panelCallbacks.h"

struct PanelFixture {
    explicit PanelFixture(bool developerMode = false) {
        scene.kVC = 0.5f;
        scene.kWall = 2.0f;
        scene.forceToTorqueFactor = 1.0f;
        scene.renderedTorqueStiffness = 15.27f;
        scene.staticDamping = 0.5f;
        scene.maxVelocity = 20.0f;
        scene.maxAngularVelocity = 240.0f;
        scene.maxVoxelPenetrationDepth = 0.5f;
        scene.enableVCSaturation = 1;
        scene.enableNestedTree = 1;
        scene.enableForces = 1;
        scene.enableTorques = 1;
        scene.enableDeformations = 1;
        scene.maxNumProcessedNodes = 1000;
        scene.maxNumProcessedNodesLowRatio = 0.85;
        scene.baseFrequency = 2.0f;
        scene.alternativeSchedulerRate = 2000.0;

        std::vector<float> values;
        // The value depends on k alone and k runs slowest: -1 at k = 0, 0 at k = 8 and 1 at k =
        // 16. Sixteen cells need 17 samples per axis.
        for (int k = 0; k <= 16; ++k)
            for (int j = 0; j <= 16; ++j)
                for (int i = 0; i <= 16; ++i) values.push_back(-1.0f + 2.0f * k / 16);
        grid.setField(16, {-1, -1, -1}, {1, 1, 1}, values);
        const float home[3] = {0, 0, 0};
        const treeFixtures::Tree t = treeFixtures::twoLeafTree();
        // Keeps what loading and attaching print out of the test's output.
        captureStdout([&] {
            state.attachDistanceField(grid, home, true);
            tree.load(dir.write("tree", treeFixtures::treeFileBytes(t)).c_str());
            radius.load(dir.write("radius", treeFixtures::radiusFileBytes(0, 3, {})).c_str());
            // The tree and the radius file are loaded before their addresses are handed over here.
            state.attachPointShell(2, rest, &tree, &radius, scene.maxNumProcessedNodes,
                                   scene.maxNumProcessedNodesLowRatio, &modes, nullptr, nullptr);
        });
        // Must be set before the table is built, because the mode decides which controls it holds.
        context.developerMode = developerMode;
        context.state = &state;
        table = buildControlTable(context);
    }

    // Sets the control's variable and runs its callback, as the panel does
    // when the user changes it.
    template <class T>
    T change(const char* label, T value, int occurrence = 0) {
        const Control* control = findControl(table, label, occurrence);
        EXPECT_NE(control, nullptr) << label;
        // A missing label fails the test but does not crash it.
        if (!control) return value;
        // The variable is stored without its type, so T must match it exactly: pass 0.0f for a
        // float spinner and 0 for an int switch.
        T* variable = static_cast<T*>(control->variable);
        *variable = value;
        control->callback(context);
        return *variable;
    }

    bool enabled(const char* label) const {
        const Control* control = findControl(table, label);
        // An unknown label also counts as disabled.
        return control && controlEnabled(table, *control, context);
    }

    TempDir dir;
    SceneConfiguration scene{};
    PanelVariables panel;
    // Members are initialised in the order of declaration, so focus and up come before the camera
    // that takes them, and the camera before the state.
    double focus[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    OrbitCamera camera{17.5, 0.0, 0.0, focus, up, 0.05, 1.0};
    HapticState state{camera, 1.0f, 1, 1};
    DistanceGrid grid;
    BDTree tree;
    BDTreeRadiusCoefficients radius;
    // Two points of three coordinates each, 0.1 apart along x.
    float rest[6] = {0, 0, 0, 0.1f, 0, 0};
    PaddedModalMatrix modes{2, 0, nullptr};  // a rigid point shell
    PanelContext context{scene, panel};
    std::vector<Control> table;
};
