/*
 * Keeps the output factor that shrinks tick by tick while the over-temperature flag is up and
 * grows back to 1 once it is down.
 */
#include "device/forceRamp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

ForceRamp::ForceRamp()
    : cooldownFactor(static_cast<float>(std::pow(kCooldownBase, kRampExponent))),
      coolupFactor(static_cast<float>(std::pow(kCoolupBase, kRampExponent))) {
    checkRampFactorsOrExit(cooldownFactor, coolupFactor);
}

void ForceRamp::step() {
    float factor = forceRampFactor.load(std::memory_order_relaxed);
    if (overTemperature.load(std::memory_order_relaxed) != 0)
        factor *= cooldownFactor;
    else
        factor /= coolupFactor;
    // Capped at full output: from 0.7, reached after one second down, the factor is back at 1
    // after about 390 ticks.
    forceRampFactor.store(factor > 1.0f ? 1.0f : factor, std::memory_order_relaxed);
}

void checkRampFactorsOrExit(float cooldownFactor, float coolupFactor) {
    // The negated form also rejects NaN, which fails both comparisons.
    if (!(cooldownFactor > 0.0f && cooldownFactor <= 1.0f)) {
        std::printf("Error in the cooldown factor. Exiting program.\n");
        std::exit(1);
    }
    if (!(coolupFactor > 0.0f && coolupFactor <= 1.0f)) {
        std::printf("Error in the coolup factor. Exiting program.\n");
        std::exit(1);
    }
}
