/*
 * Opens the X display for GLUT and closes it again in a controlled order. A plain Xlib connection
 * first tests the server, because glutInit ends the process when it cannot connect. What was
 * opened, and by which process and thread, is recorded for closeDisplay to check.
 */
#include "graphics/glutDisplay.h"

#include "graphics/glHeaders.h"

#include <X11/Xlib.h>
#include <epoxy/glx.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr auto kDisplayWait = std::chrono::seconds(30);
constexpr auto kRetryPause = std::chrono::milliseconds(100);

// The process and thread that called glutInit; a forked child inherits this record but has a
// different pid.
struct OpenDisplay {
    bool open = false;
    pid_t process = 0;
    std::thread::id thread;
};
OpenDisplay openDisplay;

// The display GLUT will open: its -display argument, else $DISPLAY.
const char* displayName(int argc, char** argv) {
    // The bound leaves room for a value, so a trailing -display without one is ignored.
    for (int i = 1; i + 1 < argc; i++)
        if (std::strcmp(argv[i], "-display") == 0) return argv[i + 1];
    return std::getenv("DISPLAY");
}

bool displayAcceptsClients(const char* name) {
    const auto end = std::chrono::steady_clock::now() + kDisplayWait;
    for (bool first = true;; first = false) {
        if (Display* display = XOpenDisplay(name)) {
            XCloseDisplay(display);
            return true;
        }
        // Checked after an attempt, so the server is tried at least once, and the waiting message
        // is printed only before the first retry.
        if (std::chrono::steady_clock::now() >= end) return false;
        if (first)
            std::fprintf(stderr, "The X display %s accepts no client yet; trying again for up to %lld s.\n", name,
                         static_cast<long long>(kDisplayWait.count()));
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace

bool initGLUTDisplay(int& argc, char** argv) {
    const char* name = displayName(argc, argv);
    if (name == nullptr || *name == '\0') {
        std::fprintf(stderr, "Error: no X display (DISPLAY is not set).\n");
        return false;
    }
    if (!displayAcceptsClients(name)) {
        std::fprintf(stderr, "Error: the X display %s accepted no client for %lld s.\n", name,
                     static_cast<long long>(kDisplayWait.count()));
        return false;
    }
    glutInit(&argc, argv);
    openDisplay = {true, getpid(), std::this_thread::get_id()};
    return true;
}

void closeDisplay() {
    if (!openDisplay.open || openDisplay.process != getpid() || openDisplay.thread != std::this_thread::get_id())
        return;
    // Cleared before the work below, so a second call, such as the one from the exit wrapper after
    // a normal close, does nothing.
    openDisplay.open = false;
    // glFinish needs a current context; it waits until pending GL work is done, which must happen
    // before glutExit destroys the windows.
    if (glXGetCurrentContext() != nullptr) glFinish();
    glutExit();
}
