#pragma once
// Reporting of device errors, and the way a device error ends the program.

#include <cstdio>

#include "device/hdApi.h"

inline bool hdErrorOccurred(const HDErrorInfo& error) { return error.errorCode != HD_SUCCESS; }

// Errors of the scheduler thread itself, after which the scheduled
// callbacks cannot go on.
bool isSchedulerError(const HDErrorInfo& error);

// The device error report: code name, description, device handle, codes and
// the caller's message, one per line.
void printHdError(std::FILE* stream, const HDErrorInfo& error, const char* message);

// Prints the report on standard error, asks for a key, waits for one
// character on standard input and exits with status -1.
[[noreturn]] void exitWithDeviceError(const HDErrorInfo& error, const char* message);

// Reads the calling thread's error state and, if it holds an error, ends the
// program as exitWithDeviceError does.
void exitOnDeviceError(const char* message);
