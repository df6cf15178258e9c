/*
 * Runs the registered callbacks on a thread of its own at a steady rate. Callers put callbacks
 * into a fixed set of slots; run sleeps and spins to each deadline, and tick calls the active
 * slots by priority. A slot's atomic state is what passes it between threads: its other fields are
 * filled in before it turns active. A callback leaves its slot by returning HD_CALLBACK_DONE.
 */
#include "device/scheduler.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>

#include <algorithm>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

// Set only by run on its own thread, so the flag tells callers apart without comparing thread ids.
thread_local bool isSchedulerThread = false;

// The sleep ends this long before the tick at most, so a late wake-up from
// the kernel is absorbed by the spin.
constexpr std::chrono::microseconds kMaxSpin{150};

std::int64_t nanosecondsOf(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// Real-time priority where the system grants it; without it the scheduler
// runs at normal priority, which is all a desktop session may allow.
bool requestRealTimePriority() {
    sched_param param{};
    int lowest = sched_get_priority_min(SCHED_FIFO);
    int highest = sched_get_priority_max(SCHED_FIFO);
    // Keeps the request inside the range the system reports, since a priority outside it would be
    // refused.
    param.sched_priority = std::clamp(80, lowest, highest);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

// Eases the spin on the core's other hardware thread.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void waitUntil(Clock::time_point deadline, Clock::duration period) {
    // A third of the period at most, so short periods still leave time to sleep: 1 ms spins for
    // 150 us, 300 us for only 100 us.
    Clock::duration spin = std::min<Clock::duration>(kMaxSpin, period / 3);
    Clock::time_point wake = deadline - spin;
    if (Clock::now() < wake) std::this_thread::sleep_until(wake);
    while (Clock::now() < deadline) spinPause();
}

}  // namespace

Scheduler::Scheduler() = default;

bool Scheduler::onSchedulerThread() const { return isSchedulerThread; }

bool Scheduler::start() {
    if (running()) return true;
    // Must be cleared before the thread exists; left over from an earlier stop, it would end run
    // at once.
    stopRequested_.store(false, std::memory_order_relaxed);
    try {
        thread_ = std::thread(&Scheduler::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    running_.store(true, std::memory_order_release);
    return true;
}

void Scheduler::stop() {
    if (!running()) return;
    stopRequested_.store(true, std::memory_order_relaxed);
    // The flag is read between ticks, so a tick in progress finishes first. running_ drops only
    // after the join, when the thread can no longer touch frame state.
    thread_.join();
    running_.store(false, std::memory_order_release);
}

bool Scheduler::setRate(unsigned long hz) {
    if (hz < kMinRate || hz > kMaxRate) return false;
    rate_.store(hz, std::memory_order_relaxed);
    return true;
}

HDSchedulerHandle Scheduler::schedule(HDSchedulerCallback callback, void* userData, HDushort priority) {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    for (Slot& slot : slots_) {
        // Finished slots are reused like empty ones. The mutex keeps two callers from taking the
        // same slot.
        if (slot.state.load(std::memory_order_acquire) == kActive) continue;
        slot.callback = callback;
        slot.userData = userData;
        slot.priority = priority;
        HDSchedulerHandle handle = nextHandle_++;
        slot.handle.store(handle, std::memory_order_relaxed);
        // Stored last with release: a tick that sees the slot active also sees the callback, data
        // and priority written above.
        slot.state.store(kActive, std::memory_order_release);
        return handle;
    }
    return HD_INVALID_SCHEDULER_HANDLE;
}

bool Scheduler::isScheduled(HDSchedulerHandle handle) const {
    for (const Slot& slot : slots_)
        if (slot.handle.load(std::memory_order_relaxed) == handle)
            return slot.state.load(std::memory_order_acquire) == kActive;
    return false;
}

void Scheduler::unscheduleAll() {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    for (Slot& slot : slots_) slot.state.store(kEmpty, std::memory_order_release);
}

double Scheduler::secondsSinceTickStart() const {
    std::int64_t start = tickStartNanoseconds_.load(std::memory_order_relaxed);
    // Zero means that no tick has begun yet.
    if (start == 0) return 0.0;
    return static_cast<double>(nanosecondsOf(Clock::now()) - start) * 1e-9;
}

void Scheduler::run() {
    isSchedulerThread = true;
    realTime_.store(requestRealTimePriority(), std::memory_order_relaxed);
    // The default timer slack would make every sleep end up to 50 us late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Clock::time_point next = Clock::now();
    while (!stopRequested_.load(std::memory_order_relaxed)) {
        // Worked out anew on each pass, so a changed rate applies from the next tick; 1000 Hz
        // gives 1,000,000 ns.
        Clock::duration period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1000000000 / rate()));
        // Counted from the previous deadline rather than from now, so small delays do not add up.
        next += period;
        waitUntil(next, period);
        Clock::time_point now = Clock::now();
        // After a stall, carry on from now instead of rushing through the
        // missed ticks.
        if (now - next > period) next = now;
        tickStartNanoseconds_.store(nanosecondsOf(now), std::memory_order_relaxed);
        tick(std::chrono::duration<double>(period).count());
    }
}

int Scheduler::activeSlotsByPriority(int order[kMaxCallbacks]) const {
    int count = 0;
    for (int i = 0; i < kMaxCallbacks; ++i)
        if (slots_[i].state.load(std::memory_order_acquire) == kActive) order[count++] = i;
    // Insertion sort: stable, in place, and no allocation on the servo thread.
    for (int k = 1; k < count; ++k) {
        int slot = order[k];
        int j = k;
        // Higher numbers go first, and the strict comparison keeps equal ones in slot order:
        // priorities 5, 9, 5 in slots 0 to 2 give the order 1, 0, 2.
        for (; j > 0 && slots_[order[j - 1]].priority < slots_[slot].priority; --j) order[j] = order[j - 1];
        order[j] = slot;
    }
    return count;
}

void Scheduler::tick(double periodSeconds) {
    int order[kMaxCallbacks];
    // The list is fixed before any callback runs, so a slot that is free now and filled during
    // this tick waits for the next one.
    int count = activeSlotsByPriority(order);
    // The client goes first, so the callbacks find its work for this tick done; it also learns
    // whether any callbacks follow.
    if (client_ != nullptr) client_->onTickStart(periodSeconds, count > 0);
    for (int k = 0; k < count; ++k) {
        Slot& slot = slots_[order[k]];
        if (slot.callback(slot.userData) == HD_CALLBACK_DONE)
            slot.state.store(kDone, std::memory_order_release);
    }
}
