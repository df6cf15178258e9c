#pragma once
// Our haptic device API: the calls the simulator makes on its device, with
// their parameter names and numeric values. Behind it sits the simulated
// device (simulatedDevice.h); another backend can replace it behind the
// same calls.
//
// Errors are kept per calling thread on a small stack: a failed call pushes
// one, hdGetError pops the most recent (or returns HD_SUCCESS).

using HDenum = unsigned int;
using HDint = int;
using HDfloat = float;
using HDdouble = double;
using HDboolean = unsigned char;
using HDushort = unsigned short;
using HDulong = unsigned long;
using HDstring = const char*;
using HHD = unsigned int;
using HDerror = unsigned int;
using HDCallbackCode = unsigned int;
using HDSchedulerHandle = unsigned long;
using HDWaitCode = unsigned int;
using HDSchedulerCallback = HDCallbackCode (*)(void* userData);

struct HDErrorInfo {
    HDerror errorCode;
    int internalErrorCode;
    HHD hHD;
};

constexpr HHD HD_INVALID_HANDLE = 0xFFFFFFFFu;
constexpr HDboolean HD_TRUE = 1;
constexpr HDboolean HD_FALSE = 0;

// hdGetString
constexpr HDenum HD_DEVICE_MODEL_TYPE = 0x2501;
constexpr HDenum HD_DEVICE_DRIVER_VERSION = 0x2502;

// hdGetIntegerv
constexpr HDenum HD_CURRENT_BUTTONS = 0x2000;
constexpr HDenum HD_OUTPUT_DOF = 0x2554;
constexpr HDenum HD_CALIBRATION_STYLE = 0x2555;

// Calibration style bits, also the argument of hdUpdateCalibration.
constexpr HDint HD_CALIBRATION_ENCODER_RESET = 1;
constexpr HDint HD_CALIBRATION_AUTO = 2;
constexpr HDint HD_CALIBRATION_INKWELL = 4;

// hdCheckCalibration results.
constexpr HDenum HD_CALIBRATION_OK = 0x5000;
constexpr HDenum HD_CALIBRATION_NEEDS_UPDATE = 0x5001;
constexpr HDenum HD_CALIBRATION_NEEDS_MANUAL_INPUT = 0x5002;

// hdEnable
constexpr HDenum HD_FORCE_OUTPUT = 0x4000;
constexpr HDenum HD_MAX_FORCE_CLAMPING = 0x4001;

// hdGetFloatv / hdSetFloatv
constexpr HDenum HD_CURRENT_TRANSFORM = 0x2052;
constexpr HDenum HD_MOTOR_TEMPERATURE = 0x2605;
constexpr HDenum HD_CURRENT_FORCE = 0x2700;
constexpr HDenum HD_CURRENT_TORQUE = 0x2701;

// Scheduler
constexpr HDushort HD_DEFAULT_SCHEDULER_PRIORITY = 0x7FFF;
constexpr HDCallbackCode HD_CALLBACK_DONE = 0;
constexpr HDCallbackCode HD_CALLBACK_CONTINUE = 1;
constexpr HDWaitCode HD_WAIT_CHECK_STATUS = 0;
// What hdScheduleAsynchronous returns when it cannot schedule.
constexpr HDSchedulerHandle HD_INVALID_SCHEDULER_HANDLE = static_cast<HDSchedulerHandle>(-1);

// Error codes. Codes 0x302-0x304 and 0x500-0x501 are scheduler errors.
constexpr HDerror HD_SUCCESS = 0x0000;
constexpr HDerror HD_INVALID_ENUM = 0x0100;
constexpr HDerror HD_INVALID_VALUE = 0x0101;
constexpr HDerror HD_INVALID_OPERATION = 0x0102;
constexpr HDerror HD_BAD_HANDLE = 0x0104;
constexpr HDerror HD_DEVICE_INITIALIZATION_FAILED = 0x0200;
constexpr HDerror HD_CALIBRATION_FAILED = 0x0201;
constexpr HDerror HD_DEVICE_FAULT = 0x0300;
constexpr HDerror HD_SCHEDULER_TIMER_FAILED = 0x0302;
constexpr HDerror HD_SCHEDULER_OVERRUN = 0x0303;
constexpr HDerror HD_SCHEDULER_FULL = 0x0304;
constexpr HDerror HD_SCHEDULER_START_FAILED = 0x0500;
constexpr HDerror HD_SCHEDULER_STOP_FAILED = 0x0501;

HHD hdInitDevice(HDstring deviceName);
HHD hdGetCurrentDevice();
HDstring hdGetString(HDenum name);
void hdGetIntegerv(HDenum name, HDint* values);
void hdGetFloatv(HDenum name, HDfloat* values);
void hdSetFloatv(HDenum name, const HDfloat* values);
void hdEnable(HDenum capability);
void hdUpdateCalibration(HDint style);
HDenum hdCheckCalibration();

void hdBeginFrame(HHD device);
void hdEndFrame(HHD device);

void hdStartScheduler();
void hdStopScheduler();
void hdSetSchedulerRate(HDulong rateHz);
HDSchedulerHandle hdScheduleAsynchronous(HDSchedulerCallback callback, void* userData,
                                         HDushort priority);
HDboolean hdWaitForCompletion(HDSchedulerHandle handle, HDWaitCode mode);
// Seconds since the current scheduler tick began.
HDdouble hdGetSchedulerTimeStamp();

HDErrorInfo hdGetError();
HDstring hdGetErrorString(HDerror code);
