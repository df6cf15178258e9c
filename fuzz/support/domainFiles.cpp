/*
 * Builds a small, consistent distance field set-up in the scratch folder and lets one of its files
 * be altered by raw input. The files refer to each other by full scratch path: the configuration
 * names the domain list, the list names the domain file, and that names the field, shell and
 * matrices. The valid set has to be written before each spoiling, because appended input would
 * otherwise pile up from one run to the next.
 */
#include "support/domainFiles.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "io/matrixFile.h"
#include "support/fuzzSupport.h"

namespace fuzz {

namespace {

// Indexed by DomainFile, so the order here must follow the enumerators.
const char* const kNames[kDomainFiles] = {"ddf.config", "ddf.domains", "ddf.domain", "ddf.dist",
                                          "ddf.proxy.obj", "ddf.phi", "ddf.psi"};

// The length comes from the string, so zero bytes in binary content are written too.
void writeBytes(const std::string& path, const std::string& bytes, const char* mode = "wb") {
    if (std::FILE* f = std::fopen(path.c_str(), mode)) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The type of v decides how many bytes are appended, hence the explicit 32-bit integers and the
// cast to float in sphereField.
template <class T>
void append(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A sphere of radius 0.5 on a 4^3 grid over [-1, 1]^3, single precision.
std::string sphereField() {
    std::string b;
    const int n = 4;
    for (std::int32_t v : {-2, 2, n}) append(b, v);
    for (double v : {-1.0, -1.0, -1.0, 1.0, 1.0, 1.0}) append(b, v);
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const double x = -1 + 0.5 * i, y = -1 + 0.5 * j, z = -1 + 0.5 * k;
                // Five nodes per axis give 125 floats after a 60-byte header, 560 bytes in all;
                // the centre node holds -0.5.
                append(b, static_cast<float>(std::sqrt(x * x + y * y + z * z) - 0.5));
            }
    return b;
}

}  // namespace

std::string domainFilePath(DomainFile which) { return scratchPath(kNames[which]); }

void writeValidDomainFiles() {
    writeBytes(domainFilePath(kConfig),
               "*modesFilename\nmodes\n*cubicPolynomialFilename\npolynomial\n*dampingMassCoef\n0\n"
               "*dampingStiffnessCoef\n0.001\n*deformableObjectCompliance\n1\n*baseFrequency\n10\n*renderOnGPU\n0\n"
               "*domainListFilename\n" +
                   domainFilePath(kDomainList) + "\n");
    writeBytes(domainFilePath(kDomainList), "1\n" + domainFilePath(kDomain) + "\n");
    writeBytes(domainFilePath(kDomain), "*distanceField\n" + domainFilePath(kField) +
                                            "\n*deformableProxyShellFilename\n" + domainFilePath(kProxyShell) +
                                            "\n*proxyShellModesFilename\n" + domainFilePath(kProxyModes) +
                                            "\n*proxyShellDeformationGradientModesFilename\n" +
                                            domainFilePath(kGradientModes) + "\n*K\n3\n");
    writeBytes(domainFilePath(kField), sphereField());
    // The four vertices must match kDomainProxies, which sizes the matrices below: 12 x 2 for phi
    // and 36 x 2 for psi. The *K of 3 stays within them.
    writeBytes(domainFilePath(kProxyShell), "v 0.5 0 0\nv 0 0.5 0\nv 0 0 0.5\nv -0.5 0 0\nf 1 2 3\n");
    std::vector<double> phi(3 * kDomainProxies * kDomainModes), psi(9 * kDomainProxies * kDomainModes);
    for (std::size_t i = 0; i < phi.size(); ++i) phi[i] = 0.01 * static_cast<double>(i % 5);
    for (std::size_t i = 0; i < psi.size(); ++i) psi[i] = 0.02 * static_cast<double>(i % 3) - 0.02;
    writeMatrixDouble(domainFilePath(kProxyModes).c_str(), 3 * kDomainProxies, kDomainModes, phi.data());
    writeMatrixDouble(domainFilePath(kGradientModes).c_str(), 9 * kDomainProxies, kDomainModes, psi.data());
}

void spoilDomainFile(DomainFile which, const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    if (which == kConfig || which == kDomain) {
        writeBytes(domainFilePath(which), input, "ab");
        return;
    }
    if (which == kDomainList)
        for (std::size_t at = input.find('@'); at != std::string::npos; at = input.find('@', at + 1)) {
            input.replace(at, 1, domainFilePath(kDomain));
            // Moves to the last character of the inserted path, so the search resumes right after
            // it. An "@" inside the path itself is therefore not expanded again, which could go on
            // without end.
            at += domainFilePath(kDomain).size() - 1;
        }
    writeBytes(domainFilePath(which), input);
}

}  // namespace fuzz
