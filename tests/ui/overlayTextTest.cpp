// The overlay's lines: which show, where, and how their values read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/overlayText.h"

namespace {

// Builds the overlay for an 800 by 600 window from a snapshot and a set of inputs, then checks the
// text, place, colour and font of chosen lines. The tests change the fixture's snapshot and
// inputs, call lines() to lay everything out afresh, and pick a line by the start of its text with
// find(). The pointer find() returns points into the vector it was given, or is null when no line
// matches, so tests that read a line keep the vector in a local variable. Heights count upwards: a
// line further down the list has a smaller y.
const OverlayLine* find(const std::vector<OverlayLine>& lines, const std::string& prefix) {
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const OverlayLine& l) { return l.text.rfind(prefix, 0) == 0; });
    return it == lines.end() ? nullptr : &*it;
}

struct Overlay : testing::Test {
    SimulationSnapshot snapshot{3, 0};
    OverlayInputs inputs;
    std::vector<OverlayLine> lines() const { return overlayLines(snapshot, inputs, 800, 600); }
};

// The valid range includes both ends: 100 still reads as a percentage, while 101 and -1 turn into
// dashes. Values below ten get a leading zero, so 7 reads "07%".
TEST_F(Overlay, TemperatureFieldsReadPercentOrDashes) {
    for (auto [percent, text] : {std::pair{0, "00%"}, {7, "07%"}, {100, "100%"}, {101, "---"}, {-1, "---"}})
        EXPECT_EQ(temperatureField(percent), text) << percent;
}

TEST_F(Overlay, ThreeOutputDeviceShowsOnlyTheFirstThreeTemperatures) {
    // The 130 lies outside 0 to 100 and must show as dashes without disturbing its neighbours. All
    // six values are set even for the three-output device, so the missing second line follows from
    // deviceOutputDOF and not from missing data.
    int temperatures[6] = {12, 130, 5, 40, 50, 60};
    std::copy(temperatures, temperatures + 6, snapshot.motorTemperatures);
    inputs.deviceOutputDOF = 3;
    auto three = lines();
    // Stops the test here if the line is missing, since the next check dereferences the pointer.
    ASSERT_NE(find(three, "Temper. 0-2"), nullptr);
    EXPECT_EQ(find(three, "Temper. 0-2")->text, "Temper. 0-2: 12% --- 05%");
    EXPECT_EQ(find(three, "Temper. 3-5"), nullptr);
    // The forces move up to take the place of the missing line.
    EXPECT_EQ(find(three, "Forces [N]")->y, 600 - 18 - 20);

    inputs.deviceOutputDOF = 6;
    auto six = lines();
    EXPECT_EQ(find(six, "Temper. 3-5")->text, "Temper. 3-5: 40% 50% 60%");
    // The second temperature line takes one row of 20, which puts the forces at 542 instead of
    // 562.
    EXPECT_EQ(find(six, "Forces [N]")->y, 600 - 18 - 40);
}

TEST_F(Overlay, SchedulerStatusLines) {
    struct Case {
        bool stopped, paused, dumping, forces;
        const char* shown;  // nullptr: neither
        int y;
    };
    // A stopped scheduler shows one message: "Simulation paused" if it is also paused, otherwise
    // "Scheduler stopped.". Frame dumping hides both, and so does a running scheduler. Without the
    // forces and torques the message moves up two rows of 20, from 502 to 542.
    const Case cases[] = {
        {true, false, false, true, "Scheduler stopped.", 600 - 18 - 80},
        {true, false, false, false, "Scheduler stopped.", 600 - 18 - 40},
        {true, true, false, true, "Simulation paused", 600 - 18 - 80},
        {true, false, true, true, nullptr, 0},
        {false, false, false, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        inputs.schedulerStopped = c.stopped;
        inputs.paused = c.paused;
        inputs.frameDumping = c.dumping;
        inputs.displayForcesAndTorques = c.forces;
        // Kept in a variable because both pointers below point into it.
        auto all = lines();
        const OverlayLine* stopped = find(all, "Scheduler stopped.");
        const OverlayLine* paused = find(all, "Simulation paused");
        if (!c.shown) {
            EXPECT_EQ(stopped, nullptr);
            EXPECT_EQ(paused, nullptr);
            continue;
        }
        // The comparison goes through std::string, since comparing two char pointers would compare
        // addresses and not text.
        const OverlayLine* line = std::string(c.shown) == "Simulation paused" ? paused : stopped;
        ASSERT_NE(line, nullptr) << c.shown;
        EXPECT_EQ(line->y, c.y) << c.shown;
        EXPECT_EQ(line->x, line == stopped ? 800 - 225 : 800 - 265);
        EXPECT_EQ(line->color[0], 1.0f);
        if (line == paused) {
            EXPECT_EQ(stopped, nullptr);
        }
    }
}

TEST_F(Overlay, ValuesAndRounding) {
    snapshot.force[0] = 1.234f;
    snapshot.force[1] = -0.5f;
    // Adding 0.5 and cutting gives 3 for 2.5 and 2 for 2.49 (2.99 cut). For -3.7 the sum is -3.2,
    // which cuts to -3 and not -4.
    snapshot.torque[0] = 2.5f;
    snapshot.torque[1] = 2.49f;
    snapshot.torque[2] = -3.7f;
    snapshot.servoTickMicroseconds = 42;
    snapshot.renderedLevel = 3;
    snapshot.lowBudget = 850;
    snapshot.budget = 1000;
    snapshot.nodesExpanded = 17;
    snapshot.graphicsRate = 59.9;
    snapshot.servoRate = 1000.4;
    inputs.treeNodeCount = 5000;
    auto all = lines();
    EXPECT_EQ(find(all, "Forces")->text, "Forces [N]: 1.23 -0.50 0.00");
    // int(x + 0.5), as the display has always rounded (towards zero below -0.5).
    EXPECT_EQ(find(all, "Torques")->text, "Torques [mNm]: 3 2 -3");
    EXPECT_EQ(find(all, "Microsecs")->text, "Microsecs: 0042");
    EXPECT_EQ(find(all, "Microsecs")->font, OverlayFont::Large);
    // Levels count from 0 in the snapshot and from 1 on the display, so level 3 reads as 4.
    EXPECT_EQ(find(all, "LOD")->text, "LOD: 4");
    EXPECT_EQ(find(all, "Cold GD")->text, "Cold GD: 850 | Warm GD: 1000 | Tree: 5000");
    EXPECT_EQ(find(all, "Tree nodes")->text, "Tree nodes processed: 0017");
    // The rates are cut, not rounded: 59.9 reads as 59.
    EXPECT_EQ(find(all, "Graphics:")->text, "Graphics: 59 Hz");
    EXPECT_EQ(find(all, "Haptics:")->text, "Haptics: 1000 Hz");
    EXPECT_EQ(find(all, "Workspace indexing"), nullptr);
    EXPECT_EQ(find(all, "Motor temperature"), nullptr);
    EXPECT_EQ(find(all, "Handle:"), nullptr);
}

TEST_F(Overlay, ContactInfoShowsTheStageTimings) {
    // The temporary vector lives until the end of this statement, long enough for a comparison
    // with null.
    EXPECT_EQ(find(lines(), "Set state"), nullptr);
    inputs.displayContactInfo = true;
    // Shown in whole microseconds with at least two digits: 0.0000125 s is 12.5, which rounds up
    // to 13, and 0.000004 s reads as "04".
    const double seconds[6] = {0.000004, 0.0000125, 0.000001, 0.0002, 0.00003, 0.000002};
    std::copy(seconds, seconds + 6, inputs.stageSeconds);
    auto all = lines();
    const char* expected[] = {"Environment stiffness: 0", "Set state: 04 microsecs",
                              "Point shell traversal: 13 microsecs", "Environment stiffness: 01 microsecs",
                              "Deformations: 200 microsecs", "VC: 30 microsecs", "Render force: 02 microsecs"};
    const OverlayLine* contacts = find(all, "Points in contact");
    // Turns the pointer back into an iterator so that the following lines can be read by position.
    // A search by text would not do, because two of them begin with "Environment stiffness: 0".
    auto first = std::find_if(all.begin(), all.end(), [&](const OverlayLine& l) { return &l == contacts; });
    int y = contacts->y;
    for (int i = 0; i < 7; i++) {
        const OverlayLine& line = *(first + 1 + i);
        EXPECT_EQ(line.text, expected[i]);
        // The first two steps down are 20 each and the five after them 15.
        y -= (i < 2) ? 20 : 15;
        EXPECT_EQ(line.y, y) << expected[i];
    }
}

TEST_F(Overlay, StatusMessages) {
    snapshot.workspaceIndexing = 1;
    inputs.overTemperature = true;
    inputs.handleFollowsMouse = true;
    auto all = lines();
    const OverlayLine* indexing = find(all, "Workspace indexing: you can now reposition the haptic handle.");
    ASSERT_NE(indexing, nullptr);
    EXPECT_EQ(indexing->y, 40);
    EXPECT_EQ(indexing->color[1], 0.52f);
    ASSERT_NE(find(all, "Motor temperature is too high. Temporarily ramping down forces/torques."), nullptr);
    EXPECT_NE(find(all, kHandleBindingsLine), nullptr);
}

}  // namespace
