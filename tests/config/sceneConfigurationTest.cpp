/*
 * Writes small scene files to a temporary directory, reads them with readSceneConfiguration, and
 * checks the fields it fills, the listing it prints and the modes it derives. In such a file a
 * line starting with * names a key and the next line holds its value. Tests whose input is
 * accepted go mostly through load, which returns the filled struct and the captured standard
 * output together. A refused value ends the process, so those cases call the reader inside
 * EXPECT_EXIT, in a child process. The last tests cover limiting a single value to its key's range
 * and going on without a file.
 */
#include "config/sceneConfiguration.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <string>

#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

struct Loaded {
    // The braces give the struct a defined starting state, so a field the reader leaves alone
    // compares the same on every run.
    SceneConfiguration scene{};
    std::string output;
};

// Pass only contents the reader accepts: a value outside its range exits, and here that would end
// the whole test program.
Loaded load(const std::string& contents, bool developerMode = false) {
    TempDir dir;
    std::string path = dir.write("scene.config", contents);
    Loaded l;
    // The scene is filled by reference while the output is being captured, so one read yields both
    // the fields and the listing.
    l.output = captureStdout([&] { readSceneConfiguration(path.c_str(), developerMode, l.scene); });
    return l;
}

TEST(SceneConfiguration, DefaultsAndTheFirstMissingRequiredKey) {
    Loaded l = load("# empty scene\n");
    // rfind with position 0 finds the text only at the very start, so this checks the first
    // message and allows others after it.
    EXPECT_EQ(l.output.rfind("Error: option RIGIDOBJECTFILENAME didn't have an entry in the config file.\n", 0), 0u);
    const SceneConfiguration& s = l.scene;
    EXPECT_EQ(s.windowWidth, 800);
    // A required key without an entry leaves an empty name, while the optional file name below
    // falls back to __none.
    EXPECT_STREQ(s.rigidObjectFilename, "");
    EXPECT_STREQ(s.modesFilename, "__none");
    EXPECT_STREQ(s.lightingConfigFilename, "configFiles/default.lighting");
    EXPECT_FLOAT_EQ(s.renderedTorqueStiffness, 15.27f);
    EXPECT_DOUBLE_EQ(s.maxNumProcessedNodesLowRatio, 0.85);
    EXPECT_DOUBLE_EQ(s.cameraLattitude, 20.0);
    EXPECT_DOUBLE_EQ(s.alternativeSchedulerRate, 2000.0);
    EXPECT_EQ(s.renderOnGPU, 1);
    EXPECT_FALSE(s.deformableDistanceFieldMode);
    EXPECT_FALSE(s.soundSimulation);
}

TEST(SceneConfiguration, ListingFollowsTheKeyOrder) {
    Loaded l = load("*kVC\n0.5\n");
    // The listing shows kWall as read, so its negative default appears here although the scene
    // field ends up as 0 when no stiffness is given.
    const char* order[] = {"WINDOWWIDTH: 800\n", "RIGIDOBJECTFILENAME: \n", "KVC: 0.5\n", "KWALL: -1E-06\n",
                           "VIRTUALOBJECTHOMEPOS[2]: 0\n", "LIGHTINGCONFIGFILENAME: configFiles/default.lighting\n",
                           "SOUNDCONFIGFILENAME: __none\n"};
    std::size_t at = 0;
    for (const char* line : order) {
        // Each search starts where the previous line was found, so a line printed too early is not
        // found and fails the test.
        std::size_t found = l.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST(SceneConfiguration, EnvironmentStiffness) {
    struct Case {
        const char* file;
        bool given;
        float kWall;
    };
    // A missing key and a negative value both count as not given and leave kWall at 0. An explicit
    // 0 gives the same stiffness but sets kWallGiven, so code must ask the flag and not compare
    // the value with 0.
    const Case cases[] = {
        {"*kVC\n0.5\n", false, 0.0f},
        {"*kVC\n0.5\n*kWall\n0\n", true, 0.0f},
        {"*kVC\n0.5\n*kWall\n2.5\n", true, 2.5f},
        {"*kVC\n0.5\n*kWall\n-3\n", false, 0.0f},
    };
    for (const Case& c : cases) {
        Loaded l = load(c.file);
        EXPECT_EQ(l.scene.kWallGiven, c.given) << c.file;
        EXPECT_FLOAT_EQ(l.scene.kWall, c.kWall) << c.file;
    }
}

TEST(SceneConfiguration, SafetySwitchDefaultsToDeveloperMode) {
    EXPECT_EQ(load("", true).scene.enableForceSafetySwitch, 1);
    EXPECT_EQ(load("", false).scene.enableForceSafetySwitch, 0);
    // An entry in the file wins over the default taken from developer mode.
    EXPECT_EQ(load("*enableForceSafetySwitch\n0\n", true).scene.enableForceSafetySwitch, 0);
}

TEST(SceneConfiguration, ModesFollowTheirFileNames) {
    // Writing __none has the same effect as leaving the key out.
    EXPECT_FALSE(load("*deformableDistanceFieldConfigFilename\n__none\n").scene.deformableDistanceFieldMode);
    // The test creates neither of these two files: the modes follow from the names alone.
    Loaded l = load("*deformableDistanceFieldConfigFilename\nfield.config\n*soundConfigFilename\nsound.config\n");
    EXPECT_TRUE(l.scene.deformableDistanceFieldMode);
    EXPECT_TRUE(l.scene.soundSimulation);
}

// The index is part of the key's name, so each element is set by an entry of its own.
TEST(SceneConfiguration, HomePositionKeysWithBrackets) {
    Loaded l = load("*virtualObjectHomePos[0]\n1\n*virtualObjectHomePos[1]\n2\n*virtualObjectHomePos[2]\n3\n");
    EXPECT_FLOAT_EQ(l.scene.virtualObjectHomePos[0], 1.0f);
    EXPECT_FLOAT_EQ(l.scene.virtualObjectHomePos[2], 3.0f);
}

// Values that hang, crash or silently disable the simulation are refused
// when read, naming the key, the value, the file and the range.
TEST(SceneConfigurationDeathTest, ValuesOutsideTheirRangeAreRefused) {
    struct Case {
        const char* key;
        const char* value;
        // Brackets and parentheses are escaped because EXPECT_EXIT reads its message as a regular
        // expression.
        const char* range;  // as a pattern
    };
    const Case cases[] = {
        {"kVC", "-1", "\\[0.001, inf\\)"},  // a NaN matrix in the coupling's singular-value solve
        {"virtualToPhysicalPositionFactor", "0", "\\(-inf, 0\\) or \\(0, inf\\)"},  // the camera map divides by it
        {"staticDamping", "2", "\\[0, 1\\]"},
        {"maxNumProcessedNodes", "0", "\\[1, inf\\)"},
        {"maxNumProcessedNodesLowRatio", "1.5", "\\[0, 1.000001\\]"},
        {"cameraRadius", "0", "\\(0, inf\\)"},
        {"baseFrequency", "0", "\\[0.01, inf\\)"},
        {"dampingMassCoef", "-0.5", "\\[0, inf\\)"},
        {"maxVelocity", "0.5", "\\[1, inf\\)"},
        {"backgroundColorG", "256", "\\[0, 255\\]"},
        {"enableForces", "2", "\\[0, 1\\]"},
        {"windowWidth", "0", "\\[1, 16384\\]"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("scene.config", std::string("*") + c.key + "\n" + c.value + "\n");
        SceneConfiguration scene{};
        // The value is expected as it was written in the file, and the .* lets the temporary
        // directory stand before the file name.
        const std::string message = std::string("Error: the value ") + c.value + " of key " + c.key +
                                    " in .*scene.config is outside its range " + c.range + ".";
        // Death tests match standard error only, so the child redirects its standard output first.
        // A reader that returned instead of exiting would fail the case.
        EXPECT_EXIT(
            {
                stdoutToStderr();
                readSceneConfiguration(path.c_str(), false, scene);
            },
            testing::ExitedWithCode(1), message)
            << c.key;
    }
}

// The closed ends belong to the ranges: staticDamping accepts 1 here and refuses 2 above. The
// factor -2 shows that negative values are allowed there and only 0 is left out.
TEST(SceneConfiguration, ValuesAtTheEndsOfTheirRangesAreKept) {
    Loaded l = load(
        "*kVC\n0.001\n*staticDamping\n1\n*virtualToPhysicalPositionFactor\n-2\n"
        "*maxNumProcessedNodesLowRatio\n1.000001\n*maxNumProcessedNodes\n1\n*backgroundColorR\n0\n");
    EXPECT_FLOAT_EQ(l.scene.kVC, 0.001f);
    EXPECT_FLOAT_EQ(l.scene.staticDamping, 1.0f);
    EXPECT_FLOAT_EQ(l.scene.virtualToPhysicalPositionFactor, -2.0f);
    EXPECT_DOUBLE_EQ(l.scene.maxNumProcessedNodesLowRatio, 1.000001);
    EXPECT_EQ(l.scene.maxNumProcessedNodes, 1);
    EXPECT_EQ(l.scene.backgroundColorR, 0);
}

// What the panel keeps an edited value to: the nearest value of the key's
// own range, so a value the panel accepts is one a scene file may hold.
TEST(SceneConfiguration, NearestValueWithinAKeysRange) {
    struct Case {
        const char* key;
        double value, expected;
    };
    const Case cases[] = {
        {"kVC", 0.0, 0.001},
        {"kVC", 3.0, 3.0},
        {"staticDamping", 2.0, 1.0},
        {"staticDamping", -0.5, 0.0},
        {"maxNumProcessedNodes", -4.0, 1.0},
        {"cameraRadius", -1.0, std::nextafter(0.0, 1.0)},       // open at 0
        {"virtualToPhysicalPositionFactor", 0.0, 0.0},           // a factor: no nearest non-zero value
        {"focusPositionX", -1e30, -1e30},                        // no range
    };
    // The comparison must be exact. The nearest value above 0 is the smallest positive double,
    // which EXPECT_DOUBLE_EQ would accept as equal to 0.
    for (const Case& c : cases) EXPECT_EQ(nearestInSceneKeyRange(c.key, c.value), c.expected) << c.key;
}

// A file that cannot be opened is reported but does not end the process, unlike a value out of
// range, and the defaults are still filled in.
TEST(SceneConfiguration, MissingFileGoesOnWithDefaults) {
    SceneConfiguration s{};
    std::string out = captureStdout([&] { readSceneConfiguration("/nonexistent/scene.config", false, s); });
    EXPECT_EQ(out.rfind("Error: could not open option file /nonexistent/scene.config\n", 0), 0u);
    EXPECT_EQ(s.windowHeight, 800);
}

}  // namespace
