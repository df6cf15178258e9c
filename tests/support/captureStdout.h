#pragma once
// Captures what a piece of code prints on standard output (printf and
// iostreams alike).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

template <class F>
std::string captureStdout(F&& f) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

#include <unistd.h>

// For death tests, which match standard error only: sends what the dying
// code prints on standard output there too.
inline void stdoutToStderr() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}
