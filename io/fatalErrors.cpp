/*
 * Ends the process with a printed message when a file cannot be opened or a check fails, and turns
 * an allocation failure in a program's body into status 1.
 */
#include "io/fatalErrors.h"

#include "io/regularFile.h"

#include <cstdlib>
#include <new>

FILE* openFileOrExit(const char* path, const char* mode) {
    // Looks at the first character alone, so "r+" is checked too, while a path opened with "w" is
    // not.
    if (mode[0] == 'r' && refusedAsNotRegular(path)) std::exit(1);
    FILE* file = std::fopen(path, mode);
    if (file == nullptr) {
        std::printf("Error: could not open file %s.\n", path);
        std::fflush(stdout);
        std::exit(1);
    }
    return file;
}

void assertEqualOrExit(int a, int b, int code) {
    if (a == b) return;
    std::printf("Error: assertion %d == %d failed (%d).\n", a, b, code);
    std::fflush(stdout);
    std::exit(1);
}

void exitWithMessage(const char* message, int status) {
    std::printf("%s\n", message);
    std::fflush(stdout);
    std::exit(status);
}

int runReportingAllocationFailure(int (*body)(int argc, char** argv), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error: out of memory.\n");
        return 1;
    }
}
