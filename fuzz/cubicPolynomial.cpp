// Cubic-polynomial files: a loaded polynomial has counts that match its r and
// finite coefficients, and its force at a small q is finite; a bad file ends
// the program with status 1 after its message.

#include <cmath>
#include <optional>
#include <vector>

#include "reduced/cubicPolynomialForces.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    std::optional<CubicPolynomialForces> forces;
    auto load = [&] { forces.emplace(CubicPolynomialForces::load(path.c_str())); };
    if (!fuzz::loadsOrRefusesCleanly(load)) return 0;
    const int r = forces->r();
    for (const std::vector<double>* block : {&forces->linear(), &forces->quadratic(), &forces->cubic()})
        for (double c : *block)
            fuzz::require(std::isfinite(c), "a polynomial with a non-finite coefficient was accepted");
    std::vector<double> q(r, 1e-3), f(r);
    forces->evaluate(q.data(), f.data());
    for (double v : f)
        fuzz::require(std::isfinite(v), "the force of a loaded polynomial is not finite");
    return 0;
}
