// The hapticsim program's command line and configuration steps, run as a
// separate process in a scratch working directory.

#include <gtest/gtest.h>

#include <string>

#include "support/runProgram.h"
#include "support/tempDir.h"

namespace {

// Runs hapticsim with the given shell-quoted arguments in `dir`.
ProgramRun runHapticsim(const TempDir& dir, const std::string& arguments) {
    // The program path is quoted but the arguments are left to the shell, so a test can pass a
    // command substitution.
    return runProgramIn(dir.path(), "'" HAPTICSIM_BINARY_DIR "/hapticsim' " + arguments);
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder holding a
// device name file and a one-option scene.
struct ProgramStart : testing::Test {
    TempDir dir;
    ProgramStart() {
        dir.write("configFiles/phantomName.txt", "*phantomName\nDefault PHANTOM\n");
        dir.write("scene.config", "*kVC\n0.5\n");
    }
};

// A lone -d counts as a missing path and gives status 1, while --help gives 0. The whole output is
// compared, so nothing may be printed besides the usage text.
TEST_F(ProgramStart, UsageWithoutAConfigurationPathOrOnRequest) {
    for (auto [arguments, status] : {std::pair{"", 1}, std::pair{"-d", 1}, std::pair{"--help", 0}}) {
        ProgramRun run = runHapticsim(dir, arguments);
        EXPECT_EQ(run.status, status) << arguments;
        EXPECT_EQ(run.output, "Haptic simulation of contact between deformable and rigid objects.\n"
                              "Usage: " HAPTICSIM_BINARY_DIR "/hapticsim [-d] [config file]\n"
                              "   -d: use developer mode (not necessary for most users)\n")
            << arguments;
    }
}

TEST_F(ProgramStart, DeveloperModeOnlyAsFirstArgument) {
    ProgramRun developer = runHapticsim(dir, "-d scene.config");
    // rfind from position 0 can match only at the start, so a result of 0 means the output begins
    // with these lines.
    EXPECT_EQ(developer.output.rfind("Starting application.\nLoading scene configuration from scene.config.\n"
                                     "PHANTOMNAME: Default PHANTOM\n",
                                     0),
              0u)
        << developer.output;
    EXPECT_NE(developer.output.find("ENABLEFORCESAFETYSWITCH: 1\n"), std::string::npos);
    EXPECT_NE(developer.output.find("KVC: 0.5\n"), std::string::npos);

    // After the path, -d no longer turns developer mode on, yet the configuration is still read.
    ProgramRun normal = runHapticsim(dir, "scene.config -d");
    EXPECT_NE(normal.output.find("ENABLEFORCESAFETYSWITCH: 0\n"), std::string::npos);
    EXPECT_NE(normal.output.find("KVC: 0.5\n"), std::string::npos);
}

TEST_F(ProgramStart, TrailingCarriageReturnIsRemovedFromThePath) {
    // Command substitution strips trailing newlines but keeps a carriage return, so the program
    // receives it at the end of the path.
    ProgramRun run = runHapticsim(dir, "\"$(printf 'scene.config\\r')\"");
    EXPECT_NE(run.output.find("Loading scene configuration from scene.config.\n"), std::string::npos);
    EXPECT_NE(run.output.find("KVC: 0.5\n"), std::string::npos) << run.output;
}

TEST_F(ProgramStart, MissingDeviceNameFileIsFatal) {
    // A second folder is needed because the fixture has already written the device name file into
    // dir.
    TempDir empty;
    empty.write("scene.config", "*kVC\n0.5\n");
    ProgramRun run = runHapticsim(empty, "scene.config");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Error accessing/parsing file configFiles/phantomName.txt.\n"), std::string::npos);
    // No echoed option means the program stopped before printing the scene's configuration.
    EXPECT_EQ(run.output.find("KVC"), std::string::npos);
}

TEST_F(ProgramStart, MissingSceneFileIsReportedAndStartUpGoesOn) {
    ProgramRun run = runHapticsim(dir, "missing.config");
    // Matching both lines as one string shows that the option listing follows directly after the
    // error, with a window width no file supplied.
    EXPECT_NE(run.output.find("Error: could not open option file missing.config\nWINDOWWIDTH: 800\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
