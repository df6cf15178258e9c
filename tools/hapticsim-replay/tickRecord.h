#pragma once
// What hapticsim-replay keeps of every servo tick, in storage made before
// the first tick (the tick allocates nothing), and the figures it prints.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <vector>

class HapticState;
class Trajectory;

struct TickRecord {
    TickRecord(long ticks, const Trajectory& trajectory, HapticState& state);

    // What the record keeps per tick, for checking a run's memory before
    // anything is allocated.
    static constexpr std::size_t kBytesPerTick = 6 * sizeof(double) + 3 * sizeof(int) + sizeof(float);

    // Feeds the trajectory's pose for the next tick, runs the tick and
    // records it; does nothing once every tick ran.
    void runTick();
    bool done() const { return count.load(std::memory_order_acquire) >= ticks; }

    const long ticks;
    const Trajectory& trajectory;
    HapticState& state;
    std::atomic<long> count{0};
    std::vector<double> startSeconds;   // since the first tick
    std::vector<double> durationMicros;
    std::vector<int> pointsInContact;
    std::vector<int> pointsEvaluated;
    std::vector<float> forceNewtons;
    // The tick's contact stage and Newmark step, and its distance lookups.
    std::vector<double> contactMicros;
    std::vector<double> newmarkMicros;
    std::vector<int> pointLookups;
    // The reduced coordinates after each tick: r floats per tick, then the
    // deformable distance field's r2 (none without one).
    const int modes, fieldModes;
    std::vector<float> q;
    // A deformable distance field's update and Newmark step, and the
    // largest |q2| entry of the run.
    std::vector<double> fieldUpdateMicros;
    std::vector<double> fieldStepMicros;
    double maxAbsQ2 = 0.0;

private:
    std::chrono::steady_clock::time_point first_;
};

// Prints the figures as 'name: value' lines; ticks_over_period (ticks that
// started more than one period late, as hapticsim-schedstat counts them) and
// ticks_longer_than_period only for a real-time run. The stage figures say
// how much the whole tick costs beyond its contact stage and Newmark step,
// and how fast contact looks distances up; with a deformable distance field
// also its update and its own Newmark step (the second model) and the
// largest |q2|.
void printFigures(const TickRecord& record, bool realtime, double periodSeconds);

// The servo callback's form of runTick.
void runRecordedTick(void* record);
