// The consistency check of a distance grid: a true distance field changes
// between two points by at most their distance.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "geometry/distanceFieldFile.h"
#include "geometry/distanceGrid.h"

namespace {

// A vertex, the offset to its neighbour and the measurements of the pair. The relative error of -1
// marks an unused slot: recorded errors are positive, so the first ones found replace the
// defaults.
struct Violation {
    int i = 0, j = 0, k = 0, di = 0, dj = 0, dk = 0;
    double change = 0.0;
    double gridDistance = 0.0;
    double relativeError = -1.0;
};

constexpr int kReportedViolations = 3;
using WorstViolations = std::array<Violation, kReportedViolations>;

// Keeps the list sorted, largest relative error first.
void remember(WorstViolations& worst, const Violation& v) {
    // A tie with the last entry is dropped, so among equal errors the pair met first is kept.
    if (v.relativeError <= worst.back().relativeError)
        return;
    worst.back() = v;
    // The newcomer overwrote the smallest entry and now moves to its place: 0.5, 0.2, -1 with 0.3
    // added becomes 0.5, 0.3, 0.2.
    std::stable_sort(worst.begin(), worst.end(),
                     [](const Violation& a, const Violation& b) { return a.relativeError > b.relativeError; });
}

void printViolation(const DistanceGrid& grid, const Violation& v) {
    std::cout << "Distance field change too large. [" << v.i << "," << v.j << "," << v.k << "] to ["
              << v.i + v.di << "," << v.j + v.dj << "," << v.k + v.dk << "]"
              << " Dist 1: " << grid.value(v.i, v.j, v.k)
              << " Dist 2: " << grid.value(v.i + v.di, v.j + v.dj, v.k + v.dk)
              << " Reported change in distance field: " << v.change << " Grid distance: " << v.gridDistance
              << " Relative error: " << v.relativeError << std::endl;
}

}  // namespace

bool DistanceGrid::checkNeighbourChanges() const {
    // A not-a-number compares false with every bound below, so it would pass.
    if (values_.empty()) {
        std::cout << "Error: the distance grid is empty." << std::endl;
        return false;
    }
    // firstNonFinite returns the size when every value is finite, so a smaller result is the flat
    // index of the offending vertex.
    if (const std::size_t bad = firstNonFinite(values_); bad < values_.size()) {
        std::cout << "Error: the distance grid holds a value that is not finite at vertex " << bad << "." << std::endl;
        return false;
    }
    const int n = resolution_;
    WorstViolations worst{};
    long long count = 0;
    // Every vertex is compared with up to 26 neighbours, and each pair is met from both ends. One
    // bad pair therefore adds 2 to the count and can take two of the reported slots.
    for (int k = 0; k <= n; ++k) {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                for (int dk = -1; dk <= 1; ++dk)
                    for (int dj = -1; dj <= 1; ++dj)
                        for (int di = -1; di <= 1; ++di) {
                            const int ni = i + di, nj = j + dj, nk = k + dk;
                            // Skips the vertex itself and neighbours outside the grid; a corner
                            // vertex keeps 7 of the 26.
                            if ((di == 0 && dj == 0 && dk == 0) || ni < 0 || nj < 0 || nk < 0 || ni > n ||
                                nj > n || nk > n)
                                continue;
                            const double x = di * gridSpacing_[0], y = dj * gridSpacing_[1], z = dk * gridSpacing_[2];
                            // Diagonal neighbours are allowed a larger change: with unit spacing
                            // the limits are 1, about 1.414 and about 1.732.
                            const float gridDistance = static_cast<float>(std::sqrt(x * x + y * y + z * z));
                            const float change = std::fabs(value(i, j, k) - value(ni, nj, nk));
                            const float excess = change - gridDistance;
                            // The tolerance is absolute and absorbs float rounding. Values 0.1 and
                            // 0.9 at a distance of 0.5 change by 0.8, which gives an excess of 0.3
                            // and a relative error of 0.6.
                            if (excess > 1e-6) {
                                ++count;
                                remember(worst, {i, j, k, di, dj, dk, change, gridDistance,
                                                 static_cast<double>(excess) / gridDistance});
                            }
                        }
        std::cout << "." << std::flush;
    }
    std::cout << std::endl;
    if (count == 0) {
        std::cout << "Success: sanity check passed." << std::endl;
        return true;
    }
    std::cout << "Encountered " << count << " possible errors. Largest top " << kReportedViolations
              << " errors (or all errors if fewer):" << std::endl;
    // With fewer than three violations the remaining slots still hold defaults, so the count
    // bounds the loop.
    for (long long e = 0; e < std::min<long long>(count, kReportedViolations); ++e)
        printViolation(*this, worst[e]);
    return false;
}

bool DistanceGrid::sanityCheck() { return checkNeighbourChanges(); }
