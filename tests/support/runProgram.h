#pragma once
// Runs a command line through the shell and collects its exit status and
// everything it printed (standard error joined to standard output).

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct ProgramRun {
    int status;  // -1 when the program did not exit normally
    std::string output;
};

inline ProgramRun runProgram(const std::string& commandLine) {
    std::FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    ProgramRun run{-1, {}};
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// `program` is the file name in the build folder.
inline ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    return runProgram(std::string(HAPTICSIM_BINARY_DIR "/") + program + " " + arguments);
}
