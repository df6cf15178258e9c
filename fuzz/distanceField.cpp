// Distance-field files of both kinds and precisions. A loaded grid has a
// resolution of at least 1, (N+1)^3 finite values (and three finite
// coordinates each for the closest-point kind) and a finite box of positive
// extent; its sanity check and boundary minimum run on it, and the servo's
// copy is built when the resolution is a power of two.

#include <cmath>
#include <memory>

#include "geometry/closestPointGrid.h"
#include "geometry/fastDistanceField.h"
#include "geometry/loadDistanceGrid.h"
#include "support/fuzzSupport.h"

namespace {

void checkGrid(DistanceGrid& grid) {
    const int n = grid.resolution();
    fuzz::require(n >= 1, "a field was loaded with a resolution below 1");
    const std::size_t side = static_cast<std::size_t>(n) + 1;
    fuzz::require(grid.numVertices() == side * side * side, "a field was loaded with the wrong number of values");
    for (int a = 0; a < 3; ++a)
        fuzz::require(std::isfinite(grid.boxMin()[a]) && std::isfinite(grid.boxMax()[a]) &&
                          grid.boxMax()[a] > grid.boxMin()[a],
                      "a field was loaded with an invalid box");
    for (std::size_t i = 0; i < grid.numVertices(); ++i)
        fuzz::require(std::isfinite(grid.values()[i]), "a field with a non-finite value was accepted");
    if (const auto* closest = dynamic_cast<const ClosestPointGrid*>(&grid))
        for (std::size_t i = 0; i < 3 * grid.numVertices(); ++i)
            fuzz::require(std::isfinite(closest->closestPoints()[i]),
                          "a field with a non-finite closest point was accepted");
    fuzz::require(std::isfinite(grid.minimumBoundaryValue()), "the boundary minimum of a loaded field is not finite");
    grid.sanityCheck();
    if ((n & (n - 1)) == 0) {
        FastDistanceField fast(grid);
        const float p[3] = {static_cast<float>(grid.boxMin()[0]), static_cast<float>(grid.boxMax()[1]), 0.0f};
        fuzz::require(std::isfinite(fast.distance(p)), "the servo copy of a loaded field gives a non-finite value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    fuzz::startOutputCapture();
    std::unique_ptr<DistanceGrid> grid = loadDistanceGridOfEitherKind(path.c_str());
    if (!grid) {
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused field file printed no reason");
        return 0;
    }
    checkGrid(*grid);
    return 0;
}
