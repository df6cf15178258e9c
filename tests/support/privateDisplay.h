#pragma once
// An X server for one test: no other test's windows, keys or clicks meet
// this one's, whatever runs beside it under `ctest -j`. A window of another
// program opened over this test's window would otherwise take its clicks.

#include <filesystem>
#include <string>

#include "support/runProgram.h"

class PrivateDisplay {
public:
    // The server keeps its files in `folder`; waits up to `seconds` for it
    // to take clients.
    PrivateDisplay(const std::filesystem::path& folder, double seconds);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N"; empty when the server never came up.
    const std::string& name() const { return name_; }

private:
    BackgroundProgram server_;
    std::string name_;
};
