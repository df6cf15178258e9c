/*
 * Keeps a closest surface point for each vertex beside the distance values and carries both
 * through loading, saving and checking. The two arrays share one vertex numbering, so the
 * resolution must be set before points are supplied or looked up. The check recomputes each
 * vertex's position and compares its value with the distance to its stored point.
 */
#include "geometry/closestPointGrid.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/distanceFieldFile.h"
#include "io/fatalErrors.h"

ClosestPointGrid::ClosestPointGrid() = default;

ClosestPointGrid::~ClosestPointGrid() = default;

void ClosestPointGrid::setClosestPoints(std::vector<float> closestPoints) {
    // The count follows the current resolution: a grid of resolution 2 has 27 vertices and takes
    // 81 floats.
    if (closestPoints.size() != 3 * numVertices())
        exitWithMessage("Error: a closest-point grid needs 3 coordinates per grid vertex.");
    closestPoints_ = std::move(closestPoints);
}

int ClosestPointGrid::load(const char* filename) {
    DistanceFieldFileHeader header;
    std::vector<float> values, closestPoints;
    // Reading goes into locals, so a failed read leaves the box, values and points as they were.
    if (readDistanceFieldFile(filename, true, header, values, &closestPoints) != 0)
        return 1;
    setBox(header.resolution, header.boxMin, header.boxMax);
    values_ = std::move(values);
    closestPoints_ = std::move(closestPoints);
    return 0;
}

int ClosestPointGrid::save(const char* filename, bool doublePrecision) {
    return writeFile(filename, doublePrecision, &closestPoints_);
}

bool ClosestPointGrid::sanityCheck() {
    bool passed = checkNeighbourChanges();
    if (values_.empty())
        return false;
    // This comes before the loop because a NaN distance would make the comparison there false and
    // go unreported.
    if (const std::size_t bad = firstNonFinite(closestPoints_); bad < closestPoints_.size()) {
        std::printf("Error: the distance grid holds a closest point that is not finite at vertex %zu.\n", bad / 3);
        return false;
    }
    const int n = resolution_;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double gridPoint[3] = {double(i) / n * side_[0] + boxMin_[0], double(j) / n * side_[1] + boxMin_[1],
                                             double(k) / n * side_[2] + boxMin_[2]};
                const float* c = closestPoint(i, j, k);
                const double norm = std::sqrt((c[0] - gridPoint[0]) * (c[0] - gridPoint[0]) +
                                              (c[1] - gridPoint[1]) * (c[1] - gridPoint[1]) +
                                              (c[2] - gridPoint[2]) * (c[2] - gridPoint[2]));
                // The test is one-sided, so negative values of a signed field pass. A mismatch
                // does not end the loop: each one is printed.
                if (value(i, j, k) - norm > 1e-6) {
                    std::printf("(i,j,k)=(%d,%d,%d): distance=%G | norm of closest vector=%G\n", i, j, k,
                                value(i, j, k), norm);
                    passed = false;
                }
            }
    return passed;
}
