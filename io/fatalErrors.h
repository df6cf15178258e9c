#pragma once
// Fatal-error helpers shared by the loaders: print the message on standard
// output and end the process with the given status.

#include <cstdio>

// Opens `path` with `mode`; on failure prints "Error: could not open file %s.\n"
// and exits with status 1. A path to be read that names anything but a
// regular file is refused before it is opened (io/regularFile.h).
FILE* openFileOrExit(const char* path, const char* mode);

// When a != b prints "Error: assertion %d == %d failed (%d).\n" and exits with
// status 1. `code` says which check failed.
void assertEqualOrExit(int a, int b, int code);

// Prints `message` and "\n", then exits with `status`.
[[noreturn]] void exitWithMessage(const char* message, int status = 1);

// Runs a program's body. An allocation failure anywhere in it (a request
// past what the system grants) prints "Error: out of memory.\n" on standard
// error and gives status 1, instead of ending in an uncaught exception.
int runReportingAllocationFailure(int (*body)(int argc, char** argv), int argc, char** argv);
