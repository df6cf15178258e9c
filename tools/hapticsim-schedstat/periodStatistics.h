#pragma once
// Statistics of the periods between successive scheduler ticks.

#include <vector>

struct PeriodStatistics {
    double meanMicroseconds;
    double p50Microseconds;
    double p99Microseconds;
    double maxMicroseconds;
    // Periods longer than two nominal periods: ticks more than one period late.
    long lateTicks;
    long numPeriods;
};

// `tickSeconds` are tick start times in seconds, in order (at least two).
PeriodStatistics periodStatistics(const std::vector<double>& tickSeconds, double nominalPeriodSeconds);
