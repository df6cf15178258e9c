/*
 * Stores device errors per thread and translates their codes into text. raiseHdError pushes and
 * hdGetError pops, so a caller that wants every error must call until HD_SUCCESS comes back, and
 * receives the newest first. The text lookups only read a constant table and leave the stack
 * alone.
 */
#include "device/hdErrorState.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kErrorStackSize = 16;

struct ErrorStack {
    HDErrorInfo entries[kErrorStackSize];
    // Number of valid entries, and also the index where the next one goes; stays within 0 to
    // kErrorStackSize.
    int count = 0;
};

// Each thread reads only the errors its own calls raised: the servo
// callback's checks never see a main-thread failure and the other way round.
thread_local ErrorStack errorStack;

struct ErrorText {
    HDerror code;
    const char* name;
    const char* description;
};

constexpr ErrorText kErrorTexts[] = {
    {HD_SUCCESS, "HD_SUCCESS", "No error"},
    {HD_INVALID_ENUM, "HD_INVALID_ENUM", "Invalid parameter name"},
    {HD_INVALID_VALUE, "HD_INVALID_VALUE", "Invalid parameter value"},
    {HD_INVALID_OPERATION, "HD_INVALID_OPERATION", "Operation not allowed in the current state"},
    {HD_BAD_HANDLE, "HD_BAD_HANDLE", "Invalid device handle"},
    {HD_DEVICE_INITIALIZATION_FAILED, "HD_DEVICE_INITIALIZATION_FAILED",
     "The device could not be initialized"},
    {HD_CALIBRATION_FAILED, "HD_CALIBRATION_FAILED", "The device calibration failed"},
    {HD_DEVICE_FAULT, "HD_DEVICE_FAULT", "The device reported a fault"},
    {HD_SCHEDULER_TIMER_FAILED, "HD_SCHEDULER_TIMER_FAILED", "The scheduler timer failed"},
    {HD_SCHEDULER_OVERRUN, "HD_SCHEDULER_OVERRUN", "The scheduler callbacks overran the servo tick"},
    {HD_SCHEDULER_FULL, "HD_SCHEDULER_FULL", "No room to schedule another callback"},
    {HD_SCHEDULER_START_FAILED, "HD_SCHEDULER_START_FAILED", "The scheduler could not be started"},
    {HD_SCHEDULER_STOP_FAILED, "HD_SCHEDULER_STOP_FAILED", "The scheduler could not be stopped"},
};

const ErrorText* findErrorText(HDerror code) {
    for (const ErrorText& t : kErrorTexts)
        if (t.code == code) return &t;
    return nullptr;
}

}  // namespace

void raiseHdError(HDerror code, HHD device, int internalCode) {
    ErrorStack& s = errorStack;
    if (s.count == kErrorStackSize) {
        // Shifts entries 1 to 15 down to 0 to 14, so a 17th unread error pushes out the first and
        // lands at index 15. Moving forwards is correct for this overlap, as the target lies
        // before the source.
        std::move(std::begin(s.entries) + 1, std::end(s.entries), std::begin(s.entries));
        --s.count;
    }
    s.entries[s.count++] = {code, internalCode, device};
}

HDErrorInfo hdGetError() {
    ErrorStack& s = errorStack;
    // An empty stack is no failure: the result carries HD_SUCCESS and no device.
    if (s.count == 0) return {HD_SUCCESS, 0, HD_INVALID_HANDLE};
    return s.entries[--s.count];
}

const char* hdErrorName(HDerror code) {
    const ErrorText* t = findErrorText(code);
    // Unknown codes still give printable text, so callers need no null check.
    return t != nullptr ? t->name : "Unknown Error Code";
}

HDstring hdGetErrorString(HDerror code) {
    const ErrorText* t = findErrorText(code);
    return t != nullptr ? t->description : "Unknown error";
}
