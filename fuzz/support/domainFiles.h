#pragma once
// A valid deformable distance field set-up in the scratch folder, written
// afresh for every input: the configuration, a domain list of one domain,
// and that domain's file, field, proxy shell and two modal matrices. A
// target then spoils one of them with its input.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

enum DomainFile { kConfig, kDomainList, kDomain, kField, kProxyShell, kProxyModes, kGradientModes, kDomainFiles };

// Proxies and modes of the valid set.
inline constexpr int kDomainProxies = 4, kDomainModes = 2;

void writeValidDomainFiles();
std::string domainFilePath(DomainFile which);
// Option files (configuration, domain) get the input appended, so that a
// later key overrides an earlier one; the others are replaced by it. In a
// replaced domain list, "@" stands for the valid domain file's path.
void spoilDomainFile(DomainFile which, const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
