// The deformable distance field's configuration and its domain list, over
// a valid set: the first byte chooses whether the input is appended to the
// configuration or replaces the domain list ("@" in it stands for a valid
// domain file). A refusal ends the program with status 1 after its
// message; an accepted configuration holds values in the panel's ranges and
// an accepted list at least one domain.

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/deformableDistanceFieldConfig.h"
#include "geometry/domainList.h"
#include "support/domainFiles.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::writeValidDomainFiles();
    fuzz::spoilDomainFile(data[0] % 2 == 0 ? fuzz::kConfig : fuzz::kDomainList, data + 1, size - 1);
    const std::string path = fuzz::domainFilePath(fuzz::kConfig);
    DeformableDistanceFieldConfig config;
    auto read = [&] { readDeformableDistanceFieldConfig(path.c_str(), config); };
    if (!fuzz::loadsOrRefusesCleanly(read)) return 0;
    fuzz::require(config.dampingMassCoef >= 0 && config.dampingStiffnessCoef >= 0 &&
                      config.deformableObjectCompliance >= 0 && config.baseFrequency >= 0.01f &&
                      std::isfinite(config.baseFrequency) && (config.renderOnGPU == 0 || config.renderOnGPU == 1),
                  "a configuration value out of range was accepted");
    // The list the input may have pointed elsewhere is read only when it is
    // still the scratch one: other paths are not this target's to open.
    if (std::string(config.domainListFilename) != fuzz::domainFilePath(fuzz::kDomainList)) return 0;
    std::vector<std::unique_ptr<DistanceFieldDomain>> domains;
    auto load = [&] { domains = loadDomainList(config.domainListFilename); };
    if (!fuzz::loadsOrRefusesCleanly(load)) return 0;
    fuzz::require(!domains.empty(), "a domain list without domains was accepted");
    return 0;
}
