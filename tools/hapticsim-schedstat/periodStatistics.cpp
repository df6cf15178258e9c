/*
 * Turns successive tick times into periods in microseconds and sorts them once, so that
 * percentiles, maximum and late count are all read from the same sorted array.
 */
#include "periodStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

// The nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double p) {
    // Ranks count from 1: for 5 values and p = 50, 2.5 rounds up to 3, which is index 2.
    std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * sorted.size()));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

PeriodStatistics periodStatistics(const std::vector<double>& tickSeconds, double nominalPeriodSeconds) {
    std::vector<double> periods;
    periods.reserve(tickSeconds.size());
    for (std::size_t i = 1; i < tickSeconds.size(); ++i) periods.push_back((tickSeconds[i] - tickSeconds[i - 1]) * 1e6);
    std::sort(periods.begin(), periods.end());
    double sum = 0.0;
    for (double p : periods) sum += p;
    double lateLimit = 2.0 * nominalPeriodSeconds * 1e6;
    // upper_bound leaves out periods equal to the limit.
    long late = static_cast<long>(periods.end() - std::upper_bound(periods.begin(), periods.end(), lateLimit));
    return {sum / periods.size(), percentile(periods, 50), percentile(periods, 99), periods.back(), late,
            static_cast<long>(periods.size())};
}
