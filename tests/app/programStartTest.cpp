// The hapticsim program's command line and configuration steps, run as a
// separate process in a scratch working directory.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/tempDir.h"

namespace {

struct ProgramRun {
    std::string output;
    int status;
};

// Runs hapticsim with the given shell-quoted arguments in `dir`.
ProgramRun runProgram(const TempDir& dir, const std::string& arguments) {
    std::string command = "cd '" + dir.path().string() + "' && '" HAPTICSIM_BINARY_DIR "/hapticsim' " + arguments +
                          " 2>&1 </dev/null";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct ProgramStart : testing::Test {
    TempDir dir;
    ProgramStart() {
        dir.write("configFiles/phantomName.txt", "*phantomName\nDefault PHANTOM\n");
        dir.write("scene.config", "*kVC\n0.5\n");
    }
};

TEST_F(ProgramStart, UsageWithoutAConfigurationPathOrOnRequest) {
    for (auto [arguments, status] : {std::pair{"", 1}, std::pair{"-d", 1}, std::pair{"--help", 0}}) {
        ProgramRun run = runProgram(dir, arguments);
        EXPECT_EQ(run.status, status) << arguments;
        EXPECT_EQ(run.output, "Haptic simulation of contact between deformable and rigid objects.\n"
                              "Usage: " HAPTICSIM_BINARY_DIR "/hapticsim [-d] [config file]\n"
                              "   -d: use developer mode (not necessary for most users)\n")
            << arguments;
    }
}

TEST_F(ProgramStart, DeveloperModeOnlyAsFirstArgument) {
    ProgramRun developer = runProgram(dir, "-d scene.config");
    EXPECT_EQ(developer.output.rfind("Starting application.\nLoading scene configuration from scene.config.\n"
                                     "PHANTOMNAME: Default PHANTOM\n",
                                     0),
              0u)
        << developer.output;
    EXPECT_NE(developer.output.find("ENABLEFORCESAFETYSWITCH: 1\n"), std::string::npos);
    EXPECT_NE(developer.output.find("KVC: 0.5\n"), std::string::npos);

    ProgramRun normal = runProgram(dir, "scene.config -d");
    EXPECT_NE(normal.output.find("ENABLEFORCESAFETYSWITCH: 0\n"), std::string::npos);
    EXPECT_NE(normal.output.find("KVC: 0.5\n"), std::string::npos);
}

TEST_F(ProgramStart, TrailingCarriageReturnIsRemovedFromThePath) {
    ProgramRun run = runProgram(dir, "\"$(printf 'scene.config\\r')\"");
    EXPECT_NE(run.output.find("Loading scene configuration from scene.config.\n"), std::string::npos);
    EXPECT_NE(run.output.find("KVC: 0.5\n"), std::string::npos) << run.output;
}

TEST_F(ProgramStart, MissingDeviceNameFileIsFatal) {
    TempDir empty;
    empty.write("scene.config", "*kVC\n0.5\n");
    ProgramRun run = runProgram(empty, "scene.config");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("Error accessing/parsing file configFiles/phantomName.txt.\n"), std::string::npos);
    EXPECT_EQ(run.output.find("KVC"), std::string::npos);
}

TEST_F(ProgramStart, MissingSceneFileIsReportedAndStartUpGoesOn) {
    ProgramRun run = runProgram(dir, "missing.config");
    EXPECT_NE(run.output.find("Error: could not open option file missing.config\nWINDOWWIDTH: 800\n"),
              std::string::npos)
        << run.output;
}

}  // namespace
