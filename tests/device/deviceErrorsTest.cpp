// The device error state, the error report and the classification of
// scheduler errors.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "device/deviceErrors.h"
#include "device/hdErrorState.h"

namespace {

// printHdError writes to a FILE, so the report goes through a temporary file. Its length is the
// position after printing, which has to be taken before rewind sets it back to 0.
std::string reportOf(const HDErrorInfo& error, const char* message) {
    std::FILE* f = std::tmpfile();
    printHdError(f, error, message);
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    std::size_t n = std::fread(text.data(), 1, text.size(), f);
    std::fclose(f);
    text.resize(n);
    return text;
}

TEST(DeviceErrorReport, PrintsNameDescriptionHandleCodesAndMessage) {
    // The handle and the error code print in hexadecimal without a prefix, 0x1A as 1A, while the
    // internal code is a signed decimal.
    EXPECT_EQ(reportOf({HD_SCHEDULER_OVERRUN, -7, 0x1A}, "Error during scheduler callback"),
              "HD Error: HD_SCHEDULER_OVERRUN\n"
              "The scheduler callbacks overran the servo tick\n"
              "HHD: 1A\n"
              "Error Code: 303\n"
              "Internal Error Code: -7\n"
              "Message: Error during scheduler callback\n");
}

TEST(DeviceErrorReport, NamesUnknownCodesAsSuch) {
    std::string report = reportOf({0x777, 0, 0}, "m");
    EXPECT_EQ(report.substr(0, report.find('\n')), "HD Error: Unknown Error Code");
}

TEST(DeviceErrorReport, SchedulerErrorsAreExactlyTheSchedulerCodes) {
    const HDerror schedulerCodes[] = {0x302, 0x303, 0x304, 0x500, 0x501};
    // 0x301, 0x305 and 0x502 lie directly beside the scheduler codes, so a range check that is one
    // too wide fails here.
    const HDerror otherCodes[] = {HD_SUCCESS, HD_INVALID_ENUM, HD_DEVICE_FAULT, 0x301, 0x305, 0x502};
    for (HDerror code : schedulerCodes) EXPECT_TRUE(isSchedulerError({code, 0, 0})) << std::hex << code;
    for (HDerror code : otherCodes) EXPECT_FALSE(isSchedulerError({code, 0, 0})) << std::hex << code;
}

// Errors come back last in, first out. Once both are read, a further read reports no error.
TEST(DeviceErrorState, ReadingAnErrorClearsItMostRecentFirst) {
    raiseHdError(HD_INVALID_ENUM, 3);
    raiseHdError(HD_DEVICE_FAULT, 4, 9);
    HDErrorInfo last = hdGetError();
    EXPECT_EQ(last.errorCode, HD_DEVICE_FAULT);
    EXPECT_EQ(last.hHD, 4u);
    EXPECT_EQ(last.internalErrorCode, 9);
    EXPECT_EQ(hdGetError().errorCode, HD_INVALID_ENUM);
    EXPECT_FALSE(hdErrorOccurred(hdGetError()));
}

TEST(DeviceErrorState, KeepsTheNewestErrorsWhenNobodyReadsThem) {
    for (int i = 0; i < 100; ++i) raiseHdError(HD_INVALID_VALUE, i);
    EXPECT_EQ(hdGetError().hHD, 99u);
    // Each read removes one error, so this loop ends, and it leaves nothing on this thread for
    // later tests to find.
    while (hdErrorOccurred(hdGetError())) {
    }
}

TEST(DeviceErrorState, EachThreadSeesOnlyItsOwnErrors) {
    std::thread other([] { raiseHdError(HD_DEVICE_FAULT, 1); });
    // Joining first makes sure the error has been raised, so finding none here cannot be a matter
    // of timing.
    other.join();
    EXPECT_FALSE(hdErrorOccurred(hdGetError()));
}

}  // namespace
