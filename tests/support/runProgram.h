#pragma once
// Runs one of the build's programs as a user would and collects what it
// prints (standard output and error together) and its exit status.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct ProgramRun {
    int status;
    std::string out;
};

// `program` is the file name in the build folder; -1 when it did not exit.
inline ProgramRun runProgram(const std::string& program, const std::string& arguments) {
    const std::string command = std::string(HAPTICSIM_BINARY_DIR "/") + program + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ProgramRun run{-1, ""};
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
