// hapticsim-schedstat: the arguments it refuses, and a run too short for
// more than one period.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
    int status;
    std::string out;  // standard output and error together
};

ProgramRun runSchedstat(const std::string& arguments) {
    std::string command = HAPTICSIM_BINARY_DIR "/hapticsim-schedstat " + arguments + " 2>&1 </dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, ""};
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct ArgumentCase {
    const char* arguments;
    int status;
    const char* expectedText;
};

class SchedulerStatisticsProgram : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SchedulerStatisticsProgram, RunsOrRefusesWithAMessage) {
    const ArgumentCase& c = GetParam();
    ProgramRun run = runSchedstat(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.expectedText), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SchedulerStatisticsProgram,
    testing::Values(ArgumentCase{"--seconds 0.0001 --rate 1000", 0, " 1000 Hz       1 periods  mean"},
                    ArgumentCase{"--rate 50", 1, "The rate must be a whole number of Hz from 100 to 20000: 50"},
                    ArgumentCase{"--rate 1000x", 1, "The rate must be"},
                    ArgumentCase{"--rate -1000", 1, "The rate must be"},
                    ArgumentCase{"--seconds inf", 1, "The duration must be positive"},
                    ArgumentCase{"--seconds 0", 1, "The duration must be positive"}));

}  // namespace
