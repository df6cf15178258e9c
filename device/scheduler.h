#pragma once
// The scheduler thread: once per tick, at the set rate, it lets its client
// (the device) sample its state and then calls every scheduled callback, in
// order of priority. Time comes from the steady clock: the thread sleeps to
// just before the tick and spins the rest of the way, with real-time
// priority when the system grants it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "device/hdApi.h"

class SchedulerClient {
public:
    // Scheduler thread, at the start of every tick, before the callbacks;
    // `runsCallbacks` tells whether any callback is scheduled for this tick.
    virtual void onTickStart(double periodSeconds, bool runsCallbacks) = 0;

protected:
    ~SchedulerClient() = default;
};

class Scheduler {
public:
    static constexpr int kMaxCallbacks = 32;
    static constexpr unsigned long kMinRate = 100;
    static constexpr unsigned long kMaxRate = 20000;
    static constexpr unsigned long kDefaultRate = 1000;

    Scheduler();
    ~Scheduler() { stop(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Only while stopped.
    void setClient(SchedulerClient* client) { client_ = client; }

    // Not from the scheduler thread. start() returns false if no thread could
    // be created; starting a running scheduler does nothing.
    bool start();
    void stop();
    bool running() const { return running_.load(std::memory_order_acquire); }
    // A stop has been asked for; the thread ends after the tick it is in.
    bool stopping() const { return running() && stopRequested_.load(std::memory_order_relaxed); }
    bool onSchedulerThread() const;

    // Any rate in [kMinRate, kMaxRate]; applies from the next tick.
    bool setRate(unsigned long hz);
    unsigned long rate() const { return rate_.load(std::memory_order_relaxed); }

    // HD_INVALID_SCHEDULER_HANDLE when every slot is taken.
    HDSchedulerHandle schedule(HDSchedulerCallback callback, void* userData, HDushort priority);
    bool isScheduled(HDSchedulerHandle handle) const;
    // Only while stopped.
    void unscheduleAll();

    double secondsSinceTickStart() const;
    bool hasRealTimePriority() const { return realTime_.load(std::memory_order_relaxed); }

private:
    enum SlotState : int { kEmpty = 0, kActive = 1, kDone = 2 };
    struct Slot {
        std::atomic<int> state{kEmpty};
        std::atomic<HDSchedulerHandle> handle{HD_INVALID_SCHEDULER_HANDLE};
        // Written only while the slot is not active, read only while it is.
        HDSchedulerCallback callback = nullptr;
        void* userData = nullptr;
        HDushort priority = 0;
    };

    void run();
    void tick(double periodSeconds);
    int activeSlotsByPriority(int order[kMaxCallbacks]) const;

    SchedulerClient* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<unsigned long> rate_{kDefaultRate};
    std::atomic<std::int64_t> tickStartNanoseconds_{0};
    std::atomic<bool> realTime_{false};

    std::mutex scheduleMutex_;  // among the threads that schedule; never on the scheduler thread
    HDSchedulerHandle nextHandle_ = 1;
    Slot slots_[kMaxCallbacks];
};
