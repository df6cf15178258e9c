/*
 * Runs the servo ticks of a replay one by one, keeps their measurements and prints the summary.
 * Each runTick feeds a pose, times the servo tick, copies the results out of the shared state into
 * slot i and only then raises count. One thread at a time may run ticks, while another may poll
 * done(). printFigures reads the arrays without locking, so it belongs after the last tick.
 */
#include "tickRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "device/simulatedDeviceControl.h"
#include "device/trajectory.h"
#include "servo/hapticServoTick.h"
#include "servo/hapticState.h"

namespace {

using Clock = std::chrono::steady_clock;

// The nearest-rank percentile of sorted values.
double nearestRank(const std::vector<double>& sorted, double p) {
    // For 5 values and p = 50 the rank is ceil(2.5) = 3, so the third smallest is returned; for 10
    // values and p = 99 it is ceil(9.9) = 10, the largest.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

// Every array gets its full size here, so that runTick only writes into it. q's size uses modes
// and fieldModes, which works because the class declares them before q: members are initialized in
// declaration order, not in the order of this list.
TickRecord::TickRecord(long n, const Trajectory& t, HapticState& s)
    : ticks(n), trajectory(t), state(s), startSeconds(n), durationMicros(n), pointsInContact(n), pointsEvaluated(n),
      forceNewtons(n), contactMicros(n), newmarkMicros(n), pointLookups(n), modes(s.numModes()),
      fieldModes(s.deformableField ? s.deformableField->model.r : 0),
      q(static_cast<std::size_t>(n) * static_cast<std::size_t>(modes + fieldModes)),
      fieldUpdateMicros(n), fieldStepMicros(n) {}

void TickRecord::runTick() {
    // Relaxed is enough, as the thread that runs the ticks is also the one that writes count.
    const long i = count.load(std::memory_order_relaxed);
    if (i >= ticks) return;
    // The last pose holds when the run is longer than the trajectory.
    const int frame = static_cast<int>(std::min<long>(i, trajectory.numFrames() - 1));
    // The pose is fed before the clock starts, so its cost stays out of the tick's duration.
    feedSimulatedDevicePose(trajectory.transform(frame), 0);
    const Clock::time_point start = Clock::now();
    if (i == 0) first_ = start;
    hapticServoTick(state);
    const Clock::time_point end = Clock::now();
    startSeconds[i] = std::chrono::duration<double>(start - first_).count();
    durationMicros[i] = std::chrono::duration<double, std::micro>(end - start).count();
    pointsInContact[i] = state.contact.pointsInContact;
    pointsEvaluated[i] = state.contact.pointsEvaluated;
    float f2 = 0.0f;
    for (const auto& f : state.output.lastForce) f2 += f.load(std::memory_order_relaxed) * f.load(std::memory_order_relaxed);
    forceNewtons[i] = std::sqrt(f2);
    const ServoTiming& t = state.timing;
    // The difference of two time marks within the tick, in seconds, gives the length of the stage
    // between them.
    contactMicros[i] = 1e6 * (t.timeTraversal.load(std::memory_order_relaxed) - t.timeSetState.load(std::memory_order_relaxed));
    newmarkMicros[i] = 1e6 * (t.timeDeformations.load(std::memory_order_relaxed) -
                              t.timeEnvironmentStiffness.load(std::memory_order_relaxed));
    pointLookups[i] = state.contact.pointLookups;
    // The servo's own float copy, written by the step this thread just ran.
    const auto column = q.begin() + i * (modes + fieldModes);
    // With 30 modes and 10 field modes, tick 2 starts at float 80 and its q2 at float 110.
    if (modes > 0) std::copy_n(state.reduced.qFloat.get(), modes, column);
    if (const DeformableDistanceField* field = state.deformableField.get()) {
        std::copy_n(field->model.qFloat.get(), fieldModes, column + modes);
        fieldUpdateMicros[i] = 1e6 * field->updateSeconds.load(std::memory_order_relaxed);
        fieldStepMicros[i] = 1e6 * field->stepSeconds.load(std::memory_order_relaxed);
        // Taken from the model's own q, not from the float copy stored above.
        for (double v : field->model.q) maxAbsQ2 = std::max(maxAbsQ2, std::fabs(v));
    }
    // The release pairs with the acquire in done(): a thread that sees the last count also sees
    // everything written for that tick. Storing it earlier would let the reader in too soon.
    count.store(i + 1, std::memory_order_release);
}

void runRecordedTick(void* record) { static_cast<TickRecord*>(record)->runTick(); }

// Needs at least one finished tick: the means divide by n, and the percentiles and maxima read an
// element.
void printFigures(const TickRecord& r, bool realtime, double periodSeconds) {
    const long n = r.count.load();
    std::vector<double> sorted(r.durationMicros.begin(), r.durationMicros.begin() + n);
    std::sort(sorted.begin(), sorted.end());
    double sum = 0.0, evaluated = 0.0;
    for (double d : sorted) sum += d;
    for (long i = 0; i < n; ++i) evaluated += r.pointsEvaluated[i];
    std::printf("ticks: %ld\n", n);
    std::printf("tick_us_mean: %.3f\n", sum / n);
    std::printf("tick_us_p50: %.3f\n", nearestRank(sorted, 50));
    std::printf("tick_us_p99: %.3f\n", nearestRank(sorted, 99));
    std::printf("tick_us_p999: %.3f\n", nearestRank(sorted, 99.9));
    std::printf("tick_us_max: %.3f\n", sorted.back());
    if (realtime) {
        long late = 0;
        // Compares each start with the one before, so the first tick cannot be late. At 1000 Hz a
        // gap must exceed 2 ms to count.
        for (long i = 1; i < n; ++i) late += r.startSeconds[i] - r.startSeconds[i - 1] > 2.0 * periodSeconds;
        // Durations are in microseconds and the period in seconds, hence the factor; at 1000 Hz
        // the limit is 1000 us.
        long overrun = std::count_if(sorted.begin(), sorted.end(), [&](double d) { return d > periodSeconds * 1e6; });
        std::printf("ticks_over_period: %ld\n", late);
        std::printf("ticks_longer_than_period: %ld\n", overrun);
    }
    std::printf("max_points_in_contact: %d\n", *std::max_element(r.pointsInContact.begin(), r.pointsInContact.begin() + n));
    std::printf("max_force_N: %.6f\n", *std::max_element(r.forceNewtons.begin(), r.forceNewtons.begin() + n));
    std::printf("mean_points_evaluated: %.3f\n", evaluated / n);
    double contact = 0.0, newmark = 0.0, lookups = 0.0;
    for (long i = 0; i < n; ++i) {
        contact += r.contactMicros[i];
        newmark += r.newmarkMicros[i];
        lookups += r.pointLookups[i];
    }
    // Medians as well: on a shared machine a preempted tick moves the mean.
    std::vector<double> contactSorted(r.contactMicros.begin(), r.contactMicros.begin() + n),
        newmarkSorted(r.newmarkMicros.begin(), r.newmarkMicros.begin() + n);
    std::sort(contactSorted.begin(), contactSorted.end());
    std::sort(newmarkSorted.begin(), newmarkSorted.end());
    std::printf("contact_us_mean: %.3f\n", contact / n);
    std::printf("contact_us_p50: %.3f\n", nearestRank(contactSorted, 50));
    std::printf("newmark_us_mean: %.3f\n", newmark / n);
    std::printf("newmark_us_p50: %.3f\n", nearestRank(newmarkSorted, 50));
    std::printf("tick_over_contact_and_newmark: %.4f\n", sum / (contact + newmark));
    // The rate is per second of contact time, not of the whole run: 500 lookups in 250 us give
    // 2000000 per second.
    std::printf("point_lookups_per_s: %.0f\n", contact > 0 ? lookups / (contact * 1e-6) : 0.0);
    if (r.state.deformableField == nullptr) return;
    double update = 0.0, step = 0.0;
    for (long i = 0; i < n; ++i) {
        update += r.fieldUpdateMicros[i];
        step += r.fieldStepMicros[i];
    }
    std::printf("field_update_us_mean: %.3f\n", update / n);
    std::printf("field_newmark_us_mean: %.3f\n", step / n);
    std::printf("max_abs_q2: %g\n", r.maxAbsQ2);
}
