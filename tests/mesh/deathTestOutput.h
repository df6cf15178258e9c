#pragma once
// Death tests match the dying process's standard error, while the fatal
// messages of the mesh and geometry code go to standard output: inside the
// death-test statement, send standard output to standard error first.

#include <cstdio>
#include <unistd.h>

inline void sendStdoutToStderr() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
