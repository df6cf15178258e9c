/*
 * Plays the part of a display that reads the shared state while another thread runs the ticks. It
 * polls the record's done() between rounds of copying, so it returns up to one sleep after the
 * last tick.
 */
#include "displayCopies.h"

#include <chrono>
#include <thread>
#include <vector>

#include "servo/hapticState.h"
#include "tickRecord.h"

long copyLikeTheDisplayUntilDone(HapticState& state, const TickRecord& record) {
    std::vector<double> q(static_cast<std::size_t>(state.numModes()));
    std::vector<int> evaluated, contact;
    state.allocateContactLists(evaluated, contact);
    float position[3], rotation[9], normal[3];
    long copies = 0;
    while (!record.done()) {
        state.copyReducedCoordinates(q.data());
        // Both poses go into the same buffers, since only the act of copying matters here.
        state.copyObjectPose(position, rotation);
        state.copyDevicePose(position, rotation);
        int numEvaluated = 0, numContact = 0;
        state.copyContactLists(evaluated.data(), numEvaluated, contact.data(), numContact);
        if (state.numPoints() > 0) state.currentNormal(0, normal);
        // The volatile target keeps the compiler from dropping loads whose result nobody uses.
        volatile double statistics = state.timing.servoRate.load(std::memory_order_relaxed) +
                                     state.statistics.contactMean.mean.load(std::memory_order_relaxed) +
                                     state.output.lastForce[0].load(std::memory_order_relaxed);
        (void)statistics;
        ++copies;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return copies;
}
