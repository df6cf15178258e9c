/*
 * Sorts device errors into scheduler failures and others, and turns an error into a printed report
 * followed by the end of the process.
 */
#include "device/deviceErrors.h"

#include <cstdlib>

#include "device/hdErrorState.h"

bool isSchedulerError(const HDErrorInfo& error) {
    switch (error.errorCode) {
        case HD_SCHEDULER_TIMER_FAILED:
        case HD_SCHEDULER_OVERRUN:
        case HD_SCHEDULER_FULL:
        case HD_SCHEDULER_START_FAILED:
        case HD_SCHEDULER_STOP_FAILED:
            return true;
        default:
            return false;
    }
}

void printHdError(std::FILE* stream, const HDErrorInfo& error, const char* message) {
    std::fprintf(stream, "HD Error: %s\n", hdErrorName(error.errorCode));
    std::fprintf(stream, "%s\n", hdGetErrorString(error.errorCode));
    std::fprintf(stream, "HHD: %X\n", error.hHD);
    std::fprintf(stream, "Error Code: %X\n", error.errorCode);
    std::fprintf(stream, "Internal Error Code: %d\n", error.internalErrorCode);
    std::fprintf(stream, "Message: %s\n", message);
}

void exitWithDeviceError(const HDErrorInfo& error, const char* message) {
    // Pushes out buffered normal output first, so that it is not left to appear after the report
    // on standard error.
    std::fflush(stdout);
    printHdError(stderr, error, message);
    std::fprintf(stderr, "\nPress any key to quit.\n");
    std::getchar();
    std::exit(-1);
}

void exitOnDeviceError(const char* message) {
    // Read once into a local copy, so that the test and the report concern the same error.
    HDErrorInfo error = hdGetError();
    if (hdErrorOccurred(error)) exitWithDeviceError(error, message);
}
