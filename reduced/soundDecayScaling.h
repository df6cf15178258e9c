#pragma once
// The damping of the sound filters follows the modes' decay times and one
// user-set scaling of them.

#include "reduced/modalSoundFilter.h"

#include <span>

// Damping that makes a unit-mass mode fall to one tenth of its amplitude over
// scaling * decayTime seconds.
double soundDampingForDecay(double scaling, double decayTime);

// Tunes every filter i with the damping of decayTimes[i] under `scaling`. A
// negative scaling stands for `lastApplied`; if any filter rejects its
// damping, every filter is tuned again under `lastApplied`. Returns the
// scaling now in force, the caller's new last applied value.
double applyDecayTimeScaling(std::span<ModalSoundFilter> filters,
                             std::span<const double> decayTimes, double scaling,
                             double lastApplied);
