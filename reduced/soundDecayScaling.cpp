/*
 * Converts decay times into dampings and applies them to the filters as a group, so that one
 * refusal sends the whole group back to the previous scaling.
 */
#include "reduced/soundDecayScaling.h"

#include "io/fatalErrors.h"

#include <cmath>
#include <cstddef>

double soundDampingForDecay(double scaling, double decayTime) {
    // For unit mass the amplitude falls as exp(-d t / 2), and setting that to 1/10 gives d.
    // Scaling 1 with 0.5 s gives about 9.21.
    return 2 * std::log(10.0) / (scaling * decayTime);
}

namespace {

bool tuneAll(std::span<ModalSoundFilter> filters, std::span<const double> decayTimes,
             double scaling) {
    bool allTuned = true;
    for (std::size_t i = 0; i < filters.size(); i++)
        allTuned &= filters[i].tune(soundDampingForDecay(scaling, decayTimes[i])) == 0;
    return allTuned;
}

}  // namespace

double applyDecayTimeScaling(std::span<ModalSoundFilter> filters,
                             std::span<const double> decayTimes, double scaling,
                             double lastApplied) {
    assertEqualOrExit(static_cast<int>(filters.size()), static_cast<int>(decayTimes.size()), 2007);
    if (scaling < 0) scaling = lastApplied;
    if (tuneAll(filters, decayTimes, scaling)) return scaling;
    tuneAll(filters, decayTimes, lastApplied);
    return lastApplied;
}
