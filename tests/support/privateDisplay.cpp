/*
 * Runs an Xvfb process for the object's lifetime, polling its output for the display number until
 * it arrives or time runs out.
 */
#include "support/privateDisplay.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

PrivateDisplay::PrivateDisplay(const fs::path& folder, double seconds)
    : server_((fs::create_directories(folder), folder),
              "Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>/dev/null") {
    // -displayfd writes the display number once the server takes clients.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (server_.output().find('\n') == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string out = server_.output();
    // The newline marks the number as complete: "99\n" gives ":99", while output without one at
    // the deadline leaves the name empty.
    if (out.find('\n') != std::string::npos) name_ = ":" + out.substr(0, out.find('\n'));
}

PrivateDisplay::~PrivateDisplay() { server_.kill(); }
