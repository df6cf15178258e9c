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
