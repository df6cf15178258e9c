// hapticsim-schedstat: runs the device scheduler with an empty callback and
// prints the statistics of its tick periods, to show how steadily the servo
// loop would be called on this machine.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "device/deviceErrors.h"
#include "device/hdApi.h"
#include "device/scheduler.h"
#include "device/simulatedDeviceControl.h"
#include "io/fatalErrors.h"
#include "periodStatistics.h"

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for any figure, short enough for the tick record to fit memory.
constexpr double kMaxSeconds = 3600.0;

// What one invocation measures: the same duration is used for each of the rates.
struct Options {
    double seconds = 10.0;
    std::vector<unsigned long> rates;
};

void printUsage(const char* program) {
    std::printf("Usage: %s [--seconds S] [--rate HZ]...\n"
                "Runs the simulated device's scheduler for S seconds (default 10) at each rate\n"
                "(default 1000 and 2000 Hz) with an empty callback, and prints the mean, median,\n"
                "99th percentile and largest tick period and the number of ticks more than one\n"
                "period late.\n",
                program);
}

// A whole number of Hz that the scheduler can run, or 0.
unsigned long parseRate(const char* text) {
    // strtoul accepts a minus sign and wraps the value round, so a leading one is refused
    // separately. 0 can stand for failure because no scheduler could run at that rate.
    char* end = nullptr;
    unsigned long rate = std::strtoul(text, &end, 10);
    bool whole = end != text && *end == '\0' && text[0] != '-';
    return whole && rate >= Scheduler::kMinRate && rate <= Scheduler::kMaxRate ? rate : 0;
}

// 0 to run, 1 on a usage error, 2 after --help.
int parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(argv[0]);
            // Distinct from the error status, so that measureRates can end with success after
            // help.
            return 2;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
            options.seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--rate") == 0 && hasValue) {
            unsigned long rate = parseRate(argv[++i]);
            if (rate == 0) {
                std::fprintf(stderr, "The rate must be a whole number of Hz from %lu to %lu: %s\n",
                             Scheduler::kMinRate, Scheduler::kMaxRate, argv[i]);
                return 1;
            }
            // Rates are measured in the order given, and one given twice is measured twice.
            options.rates.push_back(rate);
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n", argv[i]);
            printUsage(argv[0]);
            return 1;
        }
    }
    // The defaults apply only when no rate was given; a single --rate replaces both.
    if (options.rates.empty()) options.rates = {1000, 2000};
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too. Text that atof cannot read becomes 0 and fails here as well.
    if (!(options.seconds > 0.0 && options.seconds <= kMaxSeconds)) {
        std::fprintf(stderr, "The duration must be positive and at most %g s.\n", kMaxSeconds);
        return 1;
    }
    return 0;
}

// Tick start times, written by the callback into storage made beforehand.
struct TickRecord {
    // Its size, fixed before the scheduler starts, is also the number of ticks to record.
    std::vector<double> seconds;
    Clock::time_point origin;
    std::atomic<long> count{0};
};

// Runs once per scheduler tick and does nothing but note the time, so the measured periods are the
// scheduler's own. A full record returns HD_CALLBACK_DONE, which ends the callback and lets the
// wait in measureRate finish.
HDCallbackCode recordTick(void* data) {
    TickRecord& record = *static_cast<TickRecord*>(data);
    long i = record.count.load(std::memory_order_relaxed);
    if (i >= static_cast<long>(record.seconds.size())) return HD_CALLBACK_DONE;
    record.seconds[i] = std::chrono::duration<double>(Clock::now() - record.origin).count();
    record.count.store(i + 1, std::memory_order_relaxed);
    return HD_CALLBACK_CONTINUE;
}

// Measures one rate from start to stop. The callback holds a pointer to the local record, so this
// function must not return before the callback is done.
void measureRate(unsigned long rate, double seconds) {
    // 10 s at 1000 Hz makes room for 10001 starts, which bound 10000 periods.
    TickRecord record;
    // At least two ticks, so that there is a period to describe.
    record.seconds.resize(std::max<std::size_t>(static_cast<std::size_t>(seconds * rate) + 1, 2));
    record.origin = Clock::now();
    hdSetSchedulerRate(rate);
    exitOnDeviceError("Unable to change the servo loop rate.");
    // Scheduled before the scheduler starts, so that the callback is already waiting when the
    // first tick comes.
    HDSchedulerHandle handle = hdScheduleAsynchronous(recordTick, &record, HD_DEFAULT_SCHEDULER_PRIORITY);
    hdStartScheduler();
    exitOnDeviceError("Failed to start the scheduler.");
    // HD_WAIT_CHECK_STATUS only asks whether the callback is still scheduled and does not block,
    // so the loop sleeps between questions. The 50 ms delay the end of the wait, not the recorded
    // times.
    while (hdWaitForCompletion(handle, HD_WAIT_CHECK_STATUS))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hdStopScheduler();
    exitOnDeviceError("Failed to stop the scheduler.");

    // Read only after the scheduler has stopped, when nothing writes to the record any more.
    PeriodStatistics s = periodStatistics(record.seconds, 1.0 / rate);
    std::printf("%5lu Hz  %6ld periods  mean %8.2f us  p50 %8.2f us  p99 %8.2f us  max %9.2f us  "
                "late by more than a period: %ld\n",
                rate, s.numPeriods, s.meanMicroseconds, s.p50Microseconds, s.p99Microseconds, s.maxMicroseconds,
                s.lateTicks);
}

int measureRates(int argc, char** argv) {
    Options options;
    int parsed = parseOptions(argc, argv, options);
    if (parsed != 0) return parsed == 2 ? 0 : 1;

    // The settings are put in place before the device is initialized; the device is then
    // initialized once for all rates.
    useSimulatedDeviceSettings(SimulatedDeviceSettings{});
    hdInitDevice("Default PHANTOM");
    exitOnDeviceError("Failed to initialize haptic device");
    for (unsigned long rate : options.rates) measureRate(rate, options.seconds);
    // Asked after the runs, when the scheduler has been started at least once.
    std::printf("Real-time priority: %s\n", schedulerHasRealTimePriority() ? "granted" : "not granted");
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return runReportingAllocationFailure(measureRates, argc, argv); }
