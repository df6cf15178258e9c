/*
 * Runs shell commands for tests, to completion through popen or in the background through fork and
 * exec, and turns each wait status into a ProgramRun. Both ways add to one list, which a
 * GoogleTest listener prints when the test fails and empties at the start and end of each test. A
 * background run joins the list only when its object is destroyed, so this must happen before the
 * test ends for the run to be reported.
 */
#include "support/runProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// The runs of the test in progress, printed if it fails.
struct RunRecord {
    std::string commandLine;
    ProgramRun run;
};
std::vector<RunRecord> runsOfThisTest;

// The end of a long output is where the reason for a failure stands.
constexpr std::size_t kPrintedOutput = 16000;

class ProgramRunReport : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { runsOfThisTest.clear(); }
    void OnTestEnd(const testing::TestInfo& test) override {
        if (test.result()->Failed())
            for (const RunRecord& r : runsOfThisTest) {
                const std::string& out = r.run.output;
                std::cout << "---- program run: " << r.commandLine << "\n---- ended with " << howItEnded(r.run)
                          << "; its output" << (out.size() > kPrintedOutput ? " (the end)" : "") << ":\n"
                          << (out.size() > kPrintedOutput ? out.substr(out.size() - kPrintedOutput) : out)
                          << "\n---- end of the output\n";
            }
        runsOfThisTest.clear();
    }
};

const bool reportAdded = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramRunReport);
    return true;
}();

void setEnd(ProgramRun& run, int waitStatus) {
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    run.signal = WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0;
}

std::string quoted(const std::filesystem::path& path) {
    std::string q = "'";
    // A quote cannot stand inside single quotes, so it closes the string, adds an escaped quote
    // and reopens it.
    for (char c : path.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

ProgramRun runProgram(const std::string& commandLine, bool reported) {
    ProgramRun run;
    // The braces make the redirections cover the whole command line, not just its last command. If
    // popen fails, the run keeps status -1 and signal 0.
    if (std::FILE* pipe = popen(("{ " + commandLine + "\n} 2>&1 </dev/null").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
        // Called only after end of file: pclose closes the pipe first, and a program still writing
        // could then die of SIGPIPE.
        setEnd(run, pclose(pipe));
    }
    if (reported) runsOfThisTest.push_back({commandLine, run});
    return run;
}

ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    return runProgram(std::string(HAPTICSIM_BINARY_DIR "/") + program + " " + arguments);
}

ProgramRun runProgramIn(const std::filesystem::path& folder, const std::string& commandLine) {
    return runProgram("cd " + quoted(folder) + " && " + commandLine);
}

std::string howItEnded(const ProgramRun& run) {
    if (run.signal != 0) return "signal " + std::to_string(run.signal) + " (" + strsignal(run.signal) + ")";
    if (run.status >= 0) return "exit status " + std::to_string(run.status);
    return "no end (still running or never started)";
}

BackgroundProgram::BackgroundProgram(const std::filesystem::path& folder, const std::string& commandLine)
    : commandLine_(commandLine), console_(folder / "console.txt") {
    // exec takes only the first simple command: given "a && b", b would not run.
    const std::string shellLine = "cd " + quoted(folder) + " && exec " + commandLine;
    // Emptied here, not in the child: what a reader finds from now on is
    // this run's output, never an earlier run's.
    const int out = open(console_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Without a console file nothing is started; running_ stays false, so the waits return without
    // delay.
    if (out < 0) return;
    pid_ = fork();
    // The child leaves through _exit, so the buffers and exit handlers it inherited from the test
    // process are not run a second time.
    if (pid_ == 0) {
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0) _exit(127);
        dup2(in, 0);
        // Both descriptors share one file offset, so output and errors follow each other instead
        // of overwriting.
        dup2(out, 1);
        dup2(out, 2);
        execl("/bin/sh", "sh", "-c", shellLine.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out);
    running_ = pid_ > 0;
}

// Killing comes first so that end_ and the console text are final when recorded. The folder must
// outlive this object, or the recorded output is empty.
BackgroundProgram::~BackgroundProgram() {
    if (running_) kill();
    end_.output = output();
    runsOfThisTest.push_back({commandLine_, end_});
}

std::string BackgroundProgram::output() const { return fileText(console_); }

bool BackgroundProgram::reap(bool block) {
    if (!running_) return true;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    // With WNOHANG, waitpid returns 0 while the program still runs.
    if (done != pid_) return false;
    setEnd(end_, status);
    running_ = false;
    return true;
}

bool BackgroundProgram::waitForOutput(const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (output().find(text) != std::string::npos) return true;
        // Searches once more, since the program may have written the text after the first search
        // and then ended.
        if (reap(false) || std::chrono::steady_clock::now() >= end) return output().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool BackgroundProgram::waitForEnd(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void BackgroundProgram::kill() {
    // Once reaped, the process id may belong to another process, and a pid_ of -1 would signal
    // every process the user may signal.
    if (!running_) return;
    ::kill(pid_, SIGKILL);
    reap(true);
}
