// One domain of a deformable distance field, over a valid set of its five
// files with one of them changed by the input: the first byte chooses which
// (domain file, field, proxy shell, displacement modes, gradient modes), the
// rest is appended to the domain file or replaces the others. A refusal
// ends the program with status 1 after its message; a loaded domain has at
// least one proxy, a neighbour count between 1 and the proxy count with the
// weights it implies, and modal matrices of one row block per proxy with
// finite entries.

#include <cmath>
#include <memory>

#include "geometry/distanceFieldDomain.h"
#include "support/domainFiles.h"
#include "support/fuzzSupport.h"

namespace {
const fuzz::DomainFile kChoices[] = {fuzz::kDomain, fuzz::kField, fuzz::kProxyShell, fuzz::kProxyModes,
                                     fuzz::kGradientModes};

void checkMatrix(const PaddedModalMatrix& m) {
    for (int i = 0; i < 3 * m.numVertices(); ++i)
        for (int j = 0; j < m.rowLength(); ++j)
            fuzz::require(std::isfinite(m.row(i)[j]), "a modal matrix with a value that is not finite was accepted");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::writeValidDomainFiles();
    fuzz::spoilDomainFile(kChoices[data[0] % 5], data + 1, size - 1);
    const std::string path = fuzz::domainFilePath(fuzz::kDomain);
    std::unique_ptr<DistanceFieldDomain> domain;
    auto load = [&] { domain = DistanceFieldDomain::load(path.c_str()); };
    if (!fuzz::loadsOrRefusesCleanly(load)) return 0;
    const int P = domain->numProxies(), K = domain->neighbours();
    fuzz::require(P >= 1, "a domain without proxies was accepted");
    fuzz::require(K >= 1 && K <= P, "a neighbour count outside 1 ... P was accepted");
    fuzz::require(domain->useRankWeights() == (K > 4 || K < P), "the weights do not follow the neighbour count");
    fuzz::require(domain->proxyModes().numVertices() == P && domain->gradientModes().numVertices() == 3 * P &&
                      domain->gradientModes().numModes() == domain->numModes(),
                  "a modal matrix does not match the proxies or the modes");
    checkMatrix(domain->proxyModes());
    checkMatrix(domain->gradientModes());
    for (int i = 0; i < 3 * P; ++i)
        fuzz::require(std::isfinite(domain->restPositions()[i]), "a proxy with a coordinate that is not finite");
    fuzz::require(domain->field() != nullptr && domain->field()->resolution() >= 1, "a domain without a field");
    return 0;
}
