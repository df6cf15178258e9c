#pragma once
// The servo tick's timing and running statistics. The rings are the servo
// thread's own; what the display reads (the means, the counts of the last
// tick, the stage checkpoints, the last output) is a relaxed atomic, each a
// single value written only by the servo thread.

#include <atomic>
#include <chrono>

inline constexpr int kStatisticsRingSize = 100;

// A 100-sample moving mean: mean += (new - oldest) x 0.01.
template <class T, class Mean>
struct RunningMean {
    T ring[kStatisticsRingSize] = {};
    int index = 0;
    std::atomic<Mean> mean{0};

    // The ring position moves before the sample is stored (the tick timing
    // and the scheduler stamps) or after (the contact counts).
    void addAdvancingFirst(T value) {
        index = (index + 1) % kStatisticsRingSize;
        store(value);
    }
    void addAdvancingAfter(T value) {
        store(value);
        index = (index + 1) % kStatisticsRingSize;
    }

private:
    void store(T value) {
        mean.store(static_cast<Mean>(mean.load(std::memory_order_relaxed) + (value - ring[index]) * 0.01),
                   std::memory_order_relaxed);
        ring[index] = value;
    }
};

struct ServoTiming {
    using Clock = std::chrono::steady_clock;
    Clock::time_point programStart = Clock::now();
    Clock::time_point tickStart;
    double lastTickTime = 0.0;
    RunningMean<double, double> period;  // filled with 0.001 by the state
    std::atomic<double> servoRate{0.0};
    std::atomic<int> tickCount{0};
    // Checkpoints of the last tick, seconds from its start.
    std::atomic<double> beginFrameTime{0}, timeSetState{0}, timeTraversal{0}, timeEnvironmentStiffness{0},
        timeDeformations{0}, timeVC{0};
    RunningMean<double, double> schedulerStamp;

    double sinceTickStart() const { return std::chrono::duration<double>(Clock::now() - tickStart).count(); }
};

// The display's stage durations of the last tick, in seconds: "Set state",
// "Point shell traversal", "Environment stiffness", "Deformations", "VC",
// and "Render force" (the mean scheduler time stamp minus the coupling's
// checkpoint). Main thread.
void stageDurations(const ServoTiming& timing, double seconds[6]);

struct ContactStatistics {
    std::atomic<int> pointsInContact{0};
    std::atomic<float> minDistance{0.0f};
    std::atomic<int> nodesExpanded{0};
    std::atomic<int> pointsEvaluated{0};
    RunningMean<int, float> contactMean;
    RunningMean<int, float> evaluatedMean;
};

// Force (N) and torque (mNm) computed for the device on the last tick,
// before the enable switches.
struct DeviceOutput {
    std::atomic<float> lastForce[3] = {};
    std::atomic<float> lastTorque[3] = {};
    // Set at the first non-finite wrench, which is reported only once.
    std::atomic<bool> nonFiniteReported{false};
};
