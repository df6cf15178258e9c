/*
 * Holds the sampled field and moves it between memory and the binary file. setField and load both
 * call setBox and then move the values in, so the box, the derived spacings and the array change
 * together. load works on locals until the whole file has been accepted, and writeFile sends the
 * stored members back out.
 */
#include "geometry/distanceGrid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "geometry/distanceFieldFile.h"
#include "io/fatalErrors.h"

DistanceGrid::DistanceGrid()
    : maxTriangleCountPerCell_(0),
      resolution_(0),
      maxOctreeDepth_(0),
      boxExpansionRatio_(1.5),
      automaticBox_(true),
      cubicBox_(true),
      boxMin_{},
      boxMax_{},
      side_{},
      gridSpacing_{},
      inverseGridSpacing_{} {}

DistanceGrid::~DistanceGrid() = default;

void DistanceGrid::setBox(int resolution, const std::array<double, 3>& boxMin, const std::array<double, 3>& boxMax) {
    resolution_ = resolution;
    boxMin_ = boxMin;
    boxMax_ = boxMax;
    // Both the resolution and each side are divided by, so the resolution must be at least 1 and
    // the box must have extent on every axis. With resolution 4 and a box from -1 to 1, the side
    // is 2, the spacing 0.5 and its inverse 2.
    const double inverseResolution = 1.0 / resolution;
    for (int a = 0; a < 3; ++a) {
        side_[a] = boxMax[a] - boxMin[a];
        gridSpacing_[a] = side_[a] * inverseResolution;
        inverseGridSpacing_[a] = 1.0 / gridSpacing_[a];
    }
}

void DistanceGrid::setField(int resolution, const std::array<double, 3>& boxMin, const std::array<double, 3>& boxMax,
                            std::vector<float> values) {
    setBox(resolution, boxMin, boxMax);
    // The index one past the last vertex equals (N+1)^3: for N = 2 it is 3 * (3 * 3) = 27.
    // vertexIndex reads resolution_, so setBox has to run first.
    if (values.size() != vertexIndex(0, 0, resolution + 1))
        exitWithMessage("Error: a distance field needs (N+1)^3 values.");
    values_ = std::move(values);
}

int DistanceGrid::load(const char* filename) {
    DistanceFieldFileHeader header;
    std::vector<float> values;
    if (readDistanceFieldFile(filename, false, header, values, nullptr) != 0)
        return 1;
    setBox(header.resolution, header.boxMin, header.boxMax);
    values_ = std::move(values);
    return 0;
}

int DistanceGrid::writeFile(const char* filename, bool doublePrecision, const std::vector<float>* closestPoints) const {
    if (doublePrecision)
        std::printf("Error: double precision output not supported. Using float instead.\n");
    if (writeDistanceFieldFile(filename, resolution_, boxMin_, boxMax_, values_, closestPoints) == 0)
        return 0;
    std::printf("Error: could not write the distance field to %s.\n", filename);
    return 1;
}

int DistanceGrid::save(const char* filename, bool doublePrecision) { return writeFile(filename, doublePrecision, nullptr); }

float* DistanceGrid::copyValues(float** out) const {
    // An empty grid still yields an array, of length zero, that has to be released with delete[].
    float* copy = new float[values_.size()];
    std::copy(values_.begin(), values_.end(), copy);
    *out = copy;
    return copy;
}

float DistanceGrid::minimumBoundaryValue() const {
    if (values_.empty())
        return std::numeric_limits<float>::quiet_NaN();
    const int n = resolution_;
    float smallest = std::numeric_limits<float>::max();
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j) {
            const bool onFace = k == 0 || k == n || j == 0 || j == n;
            // Inside the faces only the two ends of a row are boundary vertices.
            const int step = onFace ? 1 : std::max(n, 1);
            // For N = 4 an interior row visits i = 0 and 4, a face row all five vertices. A value
            // that is not a number loses the comparison in std::min and is passed over.
            for (int i = 0; i <= n; i += step)
                smallest = std::min(smallest, value(i, j, k));
        }
    return smallest;
}
