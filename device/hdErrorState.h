#pragma once
// The per-thread error stack behind hdGetError, and the names of the codes.

#include "device/hdApi.h"

// Pushes an error for the calling thread. When the stack is full the oldest
// entry is dropped, so a caller that never reads errors costs nothing.
void raiseHdError(HDerror code, HHD device, int internalCode = 0);

// Symbolic name of a code ("HD_INVALID_ENUM"), or "Unknown Error Code".
const char* hdErrorName(HDerror code);
