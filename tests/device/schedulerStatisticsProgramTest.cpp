// hapticsim-schedstat: the arguments it refuses, and a run too short for
// more than one period.

#include <gtest/gtest.h>

#include <string>

#include "support/runProgram.h"

namespace {

// Runs hapticsim-schedstat once for each argument string and checks both its exit status and a
// fragment of its captured output. The cases share one parameterized test, so a new one needs just
// another ArgumentCase line.
ProgramRun runSchedstat(const std::string& arguments) { return runProgram("hapticsim-schedstat", arguments); }

struct ArgumentCase {
    const char* arguments;
    int status;
    const char* expectedText;
};

class SchedulerStatisticsProgram : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SchedulerStatisticsProgram, RunsOrRefusesWithAMessage) {
    const ArgumentCase& c = GetParam();
    ProgramRun run = runSchedstat(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.expectedText), std::string::npos) << run.output;
}

// At 1000 Hz a period lasts 0.001 s, so a run of 0.0001 s is shorter than one period and must
// still report 1. "1000x" has to fail even though it starts with a usable number.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SchedulerStatisticsProgram,
    testing::Values(ArgumentCase{"--seconds 0.0001 --rate 1000", 0, " 1000 Hz       1 periods  mean"},
                    ArgumentCase{"--rate 50", 1, "The rate must be a whole number of Hz from 100 to 20000: 50"},
                    ArgumentCase{"--rate 1000x", 1, "The rate must be"},
                    ArgumentCase{"--rate -1000", 1, "The rate must be"},
                    ArgumentCase{"--seconds inf", 1, "The duration must be positive"},
                    ArgumentCase{"--seconds 0", 1, "The duration must be positive"}));

}  // namespace
