// The control panel's callbacks, reached through the table as the panel
// reaches them: clamping, what they push into the shared state, enabling,
// the read-outs and the buffer-recording actions.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "io/matrixFile.h"
#include "tests/ui/panelFixture.h"

namespace {

// Runs each control's callback without a window and compares what it leaves in the panel's
// variable with what reaches the shared state. A test builds a PanelFixture, finds a control by
// its label and either calls change(), which returns the variable after the callback, or runs a
// button's callback directly. Enabling is asked separately through enabled(), and change() runs a
// callback even if its control is disabled. Relaxed loads are enough here because the callbacks
// store on the test's own thread, which sees its own writes in order.
constexpr auto kRelaxed = std::memory_order_relaxed;

TEST(PanelCallbacks, FloatSpinnersClampToTheirRanges) {
    PanelFixture f;
    struct Case {
        const char* label;
        float value, expected;
    };
    // Most cases lie outside the range and come back as the nearest bound. The last one lies
    // inside it and must come back unchanged.
    const Case cases[] = {
        {"Virtual coupling stiffness [N/mm]", 0.0f, 0.001f},
        {"Environment stiffness [N/mm]", -1.0f, 0.001f},
        {"Torque-force balance [m2/deg]", -1.0f, 0.0f},
        {"Rendered torque stiffness [mNm/deg]", -3.0f, 0.0f},
        {"Static damping ", 1.5f, 1.0f},
        {"Static damping ", -0.2f, 0.0f},
        {"Max voxel penetration depth", 0.0f, 0.01f},
        {"Compliance:", -1.0f, 0.0f},
        {"Lowest frequency: [Hz]", 0.0f, 0.01f},
        {"Mass-proportional", -1.0f, 0.0f},
        {"Stiffness-proportional", -1.0f, 0.0f},
        {"Max velocity [mm/s]", 0.0f, 1.0f},
        {"Max angular velocity [deg/s]", 0.5f, 1.0f},
        {"Virtual coupling stiffness [N/mm]", 3.0f, 3.0f},
    };
    // All cases share one fixture, so a value set by one case stays for the next.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(f.change(c.label, c.value), c.expected) << c.label;
    // The last static damping case asked for -0.2, so the state must hold the clamped 0 and not
    // the raw input.
    EXPECT_FLOAT_EQ(f.state.coupling.staticDamping.load(kRelaxed), 0.0f);
}

TEST(PanelCallbacks, CouplingSpinnersRecomputeTheStateAndTheReadouts) {
    PanelFixture f;
    // The fixture starts with a coupling stiffness of 0.5 and a wall stiffness of 2. Raising the
    // first to 2 makes two equal springs in series, whose joint stiffness is half of either.
    f.change("Virtual coupling stiffness [N/mm]", 2.0f);
    EXPECT_FLOAT_EQ(f.state.coupling.couplingStiffness.load(kRelaxed), 2.0f);  // s = u = 1
    EXPECT_FLOAT_EQ(f.state.coupling.environmentStiffness.load(kRelaxed), 2.0f);
    EXPECT_FLOAT_EQ(f.panel.effectiveStiffness, 1.0f);  // 1 / (1/2 + 1/2)
    // Saturation on: 0.125 x 2 x 0.5 voxels = 0.125 N, half of it shown.
    EXPECT_FLOAT_EQ(f.state.coupling.maxCouplingForce.load(kRelaxed), 0.125f);
    EXPECT_STREQ(f.panel.stiffnessText, "Effective stiffness [N/mm]: 1.000000");
    EXPECT_STREQ(f.panel.forceText, "Maximum linear force [N]: 0.062500");

    // Several controls carry the label "Enable". Without an occurrence number change() takes the
    // first one.
    f.change("Enable", 0);  // saturation
    EXPECT_EQ(f.state.switches.vcSaturation.load(kRelaxed), 0);
    EXPECT_FALSE(f.enabled("Max voxel penetration depth"));
    // With saturation off there is no maximum force, which the variable marks with -1, and the
    // read-out switches to the force at half a voxel.
    EXPECT_FLOAT_EQ(f.panel.maxLinearForce, -1.0f);
    EXPECT_STREQ(f.panel.forceText, "Force at half of a voxel [N]: 0.125000");  // 0.125 x 2 x 0.5
}

TEST(PanelCallbacks, NodeBudgetAndRenderedLevelClampToTheTree) {
    PanelFixture f;
    // The lower bound is written back to the panel, so the user sees 1 instead of -5.
    EXPECT_EQ(f.change("Max processed nodes", -5), 1);
    EXPECT_EQ(f.state.traversal.budget, 1);
    // The upper bound is not written back: the panel keeps 100000 while the state's budget stops
    // at the size of the tree.
    EXPECT_EQ(f.change("Max processed nodes", 100000), 100000);
    EXPECT_EQ(f.state.traversal.budget, 3);  // the tree's node count
    // The fixture's low ratio is 0.85, and 0.85 x 3 = 2.55 is cut to 2.
    EXPECT_EQ(f.state.traversal.lowBudget, 2);
    // Two levels: the deepest is 1.
    EXPECT_EQ(f.change("Max rendered node level", 7), 1);
    EXPECT_EQ(f.state.traversal.maxRenderedNodeLevel.load(kRelaxed), 1);
    EXPECT_EQ(f.change("Max rendered node level", -3), 0);
}

TEST(PanelCallbacks, DisplayingTheTreeSwitchesTemporalCoherence) {
    PanelFixture f;
    // Switched off first, so that the 1 found after the tree is hidden again cannot be a restored
    // earlier value.
    f.change("Enable temporal coherence", 0);
    EXPECT_EQ(f.change("Display BD-Tree", 1), 1);
    EXPECT_EQ(f.state.contactSettings.displayBDTree.load(kRelaxed), 1);
    EXPECT_EQ(f.panel.temporalCoherence, 0);
    EXPECT_EQ(f.state.contactSettings.temporalCoherence.load(kRelaxed), 0);
    EXPECT_FALSE(f.enabled("Enable temporal coherence"));

    // Off again: coherence comes back on, whatever it was before.
    EXPECT_EQ(f.change("Display BD-Tree", 0), 0);
    EXPECT_EQ(f.panel.temporalCoherence, 1);
    EXPECT_EQ(f.state.contactSettings.temporalCoherence.load(kRelaxed), 1);
    EXPECT_TRUE(f.enabled("Enable temporal coherence"));

    // Without the tree in use there is nothing to display.
    f.change("Enable BD-Tree", 0);
    // The callback resets the panel's variable to 0, so the checkbox does not stay ticked.
    EXPECT_EQ(f.change("Display BD-Tree", 1), 0);
}

TEST(PanelCallbacks, SwitchesReachTheState) {
    PanelFixture f;
    f.change("Render forces to device", 0);
    f.change("Render torques to device", 0);
    f.change("Enable rotational DOFs", 0);
    f.change("Use voxmap instead of distance field", 1);
    f.change("Exit if too high force encountered", 0);
    EXPECT_EQ(f.state.switches.renderForces.load(kRelaxed), 0);
    EXPECT_EQ(f.state.switches.renderTorques.load(kRelaxed), 0);
    EXPECT_EQ(f.state.switches.rotationalDOFs.load(kRelaxed), 0);
    // This count has no control of its own here; it follows the switch for the rotational DOFs.
    EXPECT_EQ(f.state.coupling.couplingDOFs.load(kRelaxed), 3);
    EXPECT_EQ(f.state.contactSettings.useVoxmap.load(kRelaxed), 1);
    EXPECT_EQ(f.state.switches.forceSafetySwitch.load(kRelaxed), 0);
    // The last argument picks the second control labelled "Enable", counting from 0.
    f.change("Enable", 0, 1);  // graceful degradation
    EXPECT_EQ(f.state.contactSettings.gracefulDegradation.load(kRelaxed), 0);
    EXPECT_FALSE(f.enabled("Max processed nodes"));
}

TEST(PanelCallbacks, ThreeOutputDeviceDisablesTheTorqueControls) {
    PanelFixture f;
    // Stored after the table was built: whether a control is enabled is worked out anew at each
    // question, so a later change to 6 outputs brings the torque controls back without a new
    // table.
    f.state.switches.deviceOutputDOF.store(3, kRelaxed);
    EXPECT_FALSE(f.enabled("Rendered torque stiffness [mNm/deg]"));
    EXPECT_FALSE(f.enabled("Render torques to device"));
    EXPECT_TRUE(f.enabled("Render forces to device"));
    EXPECT_TRUE(f.enabled("Torque-force balance [m2/deg]"));
    f.state.switches.deviceOutputDOF.store(6, kRelaxed);
    EXPECT_TRUE(f.enabled("Render torques to device"));
}

TEST(PanelCallbacks, RigidSimulationDisablesTheDeformableObjectPanel) {
    PanelFixture f;
    f.scene.rigidSimulation = 1;
    EXPECT_FALSE(f.enabled("Compliance:"));
    EXPECT_FALSE(f.enabled("Enable deformations"));
    // The callback takes the 1 back, so deformations stay off even when the control is driven
    // while disabled.
    EXPECT_EQ(f.change("Enable deformations", 1), 0);
}

TEST(PanelCallbacks, DeveloperControlsOnlyInDeveloperMode) {
    // The mode is fixed when the table is built, so it takes two fixtures to compare. In user mode
    // the controls are absent from the table, not just disabled.
    PanelFixture user, developer(true);
    for (const char* label : {"Display contact info", "Buffer recording", "Start", "Playback forces"}) {
        EXPECT_EQ(findControl(user.table, label), nullptr) << label;
        EXPECT_NE(findControl(developer.table, label), nullptr) << label;
    }
}

TEST(PanelCallbacks, StartRefusesAReadBufferThatIsNotOfRecordedFrames) {
    PanelFixture f(true);
    // One row short: a recorded frame has 30 rows, as the file written in the exit test below
    // shows. The file itself is well formed, so only its row count can be the reason for refusing
    // it.
    std::vector<float> frames(29 * 4, 0.0f);
    std::string path = f.dir.file("frames29");
    ASSERT_EQ(writeMatrixFloat(path.c_str(), 29, 4, frames.data()), 0);
    std::snprintf(f.panel.readBufferName, sizeof f.panel.readBufferName, "%s", path.c_str());
    f.panel.enableReadBuffer = 1;
    std::string out = captureStdout([&] { findControl(f.table, "Start")->callback(f.context); });
    EXPECT_EQ(out, "Error loading file " + path + ".\n");
    // A refused start leaves the forces and torques switched on and the recording stopped.
    EXPECT_EQ(f.scene.enableForces, 1);
    EXPECT_EQ(f.scene.enableTorques, 1);
    EXPECT_EQ(f.state.switches.renderForces.load(kRelaxed), 1);
    EXPECT_FALSE(f.state.recording.running.load(kRelaxed));
}

TEST(PanelCallbacksDeathTest, ExitFinishesTheRecordingFirst) {
    PanelFixture f(true);
    std::string path = f.dir.file("written");
    ASSERT_EQ(f.state.recording.prepareWriteBuffer(path.c_str()), 0);
    f.state.recording.running.store(true, kRelaxed);
    // Five frames count as recorded, which gives the five columns read back below.
    f.state.recording.playbackIndex.store(5, kRelaxed);
    // The callback runs in a child process, since it ends the program. The exit does not destroy
    // the child's fixture, and the file it wrote stays on disk for the parent to read.
    EXPECT_EXIT(findControl(f.table, "Exit program")->callback(f.context), testing::ExitedWithCode(0), "");
    int rows = 0, columns = 0;
    std::vector<float> data;
    ASSERT_EQ(readMatrixFloat(path.c_str(), rows, columns, data), 0);
    EXPECT_EQ(rows, 30);
    EXPECT_EQ(columns, 5);
}

}  // namespace
