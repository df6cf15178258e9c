// Radius-correction files: a loaded file has r >= 0, at least one node and
// r finite, non-negative coefficients per node; anything else is refused
// with one of the documented codes.

#include <cmath>

#include "geometry/bdTreeRadiusCoefficients.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    BDTreeRadiusCoefficients coefficients;
    fuzz::startOutputCapture();
    try {
        coefficients.load(path.c_str());
    } catch (int code) {
        fuzz::require((code >= 1 && code <= 4) || code == 6, "the radius-correction reader threw an undocumented code");
        return 0;
    }
    fuzz::require(coefficients.r() >= 0 && coefficients.numNodes() >= 1, "a radius-correction header is out of range");
    const std::size_t count = static_cast<std::size_t>(coefficients.r()) * coefficients.numNodes();
    for (std::size_t i = 0; i < count; ++i)
        fuzz::require(std::isfinite(coefficients.coefficients()[i]) && coefficients.coefficients()[i] >= 0.0f,
                      "a non-finite or negative radius coefficient was accepted");
    return 0;
}
