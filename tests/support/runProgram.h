#pragma once
// Starting the programs under test. A program runs through the shell with
// standard input from /dev/null; its standard output and error are kept
// together. Every run is remembered for the test that made it: when that
// test fails, each of its runs is printed with its command line, how it
// ended and what it printed, so that a failure in a CI log can be told
// apart from a flake without running it again.

#include <sys/types.h>

#include <filesystem>
#include <string>

struct ProgramRun {
    int status = -1;  // the exit status; -1 when the program did not exit
    int signal = 0;   // the signal that ended it, if one did
    std::string output;
};

// `reported`: whether a failure of the test prints this run (not for the
// many small runs of a tool that drives another program).
ProgramRun runProgram(const std::string& commandLine, bool reported = true);
// `program` is a file name in the build folder.
ProgramRun runProgram(const std::string& program, const std::string& arguments);
// The command line runs in `folder`.
ProgramRun runProgramIn(const std::filesystem::path& folder, const std::string& commandLine);

// "exit status 3", "signal 11 (Segmentation fault)": how a run ended.
std::string howItEnded(const ProgramRun& run);

// A program started in the background, in `folder`, with its output going
// to `folder`/console.txt, for the tests that act on a running program.
// Destroying it kills the program (by its process id) if it still runs.
class BackgroundProgram {
public:
    // `commandLine` runs through the shell, which then becomes the program
    // (exec), so the process id is the program's own.
    BackgroundProgram(const std::filesystem::path& folder, const std::string& commandLine);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const;

    // Waits up to `seconds` until the output holds `text`, or until the
    // program has ended; whether the text came.
    bool waitForOutput(const std::string& text, double seconds);
    // Waits up to `seconds` for the program to end; false if it still runs.
    bool waitForEnd(double seconds);
    // Kills the program and waits for it.
    void kill();
    // How the program ended (status -1 and signal 0 while it runs).
    const ProgramRun& ended() const { return end_; }

private:
    bool reap(bool block);

    std::string commandLine_;
    std::filesystem::path console_;
    pid_t pid_ = -1;
    bool running_ = false;
    ProgramRun end_;
};
