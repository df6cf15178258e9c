#include "geometry/bdTreeRadiusCoefficients.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "io/boundedByteReader.h"

void BDTreeRadiusCoefficients::load(const char* path) {
    BoundedByteReader in;
    if (!in.open(path))
        throw 1;
    std::int32_t r, numNodes;
    if (!in.read(r))
        throw 4;
    if (r < 0)
        throw 2;
    if (!in.read(numNodes))
        throw 4;
    if (numNodes <= 0)
        throw 3;
    std::printf("r: %d numNodes: %d\n", r, numNodes);
    const std::uint64_t count = static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(numNodes);
    if (in.remaining() != count * sizeof(float))
        throw 4;
    std::vector<float> coefficients(count);
    for (float& c : coefficients) {
        in.read(c);
        // A coefficient is a largest distance: a negative or non-finite one
        // would shrink a sphere below its points or void every bound.
        if (!(c >= 0.0f && std::isfinite(c)))
            throw 6;
    }
    std::printf("BD-Tree coefficients loaded.\n");
    r_ = r;
    numNodes_ = numNodes;
    coefficients_ = std::move(coefficients);
}
