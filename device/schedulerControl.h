#pragma once
// Starting and stopping the device scheduler, and the servo callback that it
// calls once per servo tick.

#include "device/hdApi.h"

// The servo tick and the state it works on, bound by the application before
// scheduleServo. The tick's result is ignored.
using ServoTickFunction = void (*)(void* state);
void bindServoTick(ServoTickFunction tick, void* state);

// Both end the program through the device error pattern on failure.
void startScheduler();
void stopScheduler();
// Whether the scheduler thread runs (and may be inside the servo callback).
bool schedulerRunning();
// Whether a stop is waiting for the scheduler thread's current tick.
bool schedulerStopping();

// Starts the scheduler and schedules servoCallbackWrapper; keeps and returns
// the callback handle.
HDSchedulerHandle scheduleServo();
// HD_INVALID_SCHEDULER_HANDLE until scheduleServo succeeded.
HDSchedulerHandle servoCallbackHandle();

// Runs the bound servo tick, then checks the device error state: an error is
// reported, and a scheduler error ends the callback.
HDCallbackCode servoCallbackWrapper(void* unused);
