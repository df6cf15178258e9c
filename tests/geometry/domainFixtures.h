#pragma once
// Domain files of a deformable distance field written by the tests: a
// sphere field on [-1, 1]^3, a proxy shell of the given vertices and the
// two modal matrices, each replaceable.

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fieldFixtures.h"
#include "io/matrixFile.h"
#include "support/tempDir.h"

namespace domainFixtures {

struct DomainSpec {
    std::vector<float> proxies;           // 3 per proxy vertex
    int r = 1;
    std::vector<double> proxyModes;       // column-major, 3P x r; empty: zeros
    std::vector<double> gradientModes;    // column-major, 9P x r; empty: zeros
    int proxyModeRows = -1;               // -1: 3P
    int gradientModeRows = -1;            // -1: 9P
    int gradientModeColumns = -1;         // -1: r
    int K = -1;                           // -1: the key is left out (default 5)
    bool closestPoints = false;
    int resolution = 8;
    double sphereRadius = 0.5;
    std::function<double(double, double, double)> distance;  // empty: the sphere
};

// P proxies spread along a helix inside the unit sphere.
inline std::vector<float> helixProxies(int P) {
    std::vector<float> out;
    for (int j = 0; j < P; ++j) {
        const double t = 0.7 * j;
        out.insert(out.end(), {float(0.6 * std::cos(t)), float(-0.6 + 1.2 * j / (P > 1 ? P - 1 : 1)),
                               float(0.6 * std::sin(t))});
    }
    return out;
}

// Writes the domain's files as <name>.* in dir and returns the domain
// file's path.
inline std::string writeDomain(const TempDir& dir, const DomainSpec& s, const std::string& name = "domain") {
    using namespace fieldFixtures;
    const Box lo{-1, -1, -1}, hi{1, 1, 1};
    const std::vector<double> values =
        sampleVertices(s.resolution, lo, hi, s.distance ? s.distance : sphereDistance(s.sphereRadius));
    std::vector<double> closest;
    if (s.closestPoints) closest.assign(3 * values.size(), 0.0);
    const std::string field = dir.write(name + ".dist", s.closestPoints
                                                            ? fieldFileBytes(-1, -1, s.resolution, lo, hi, values, closest)
                                                            : fieldFileBytes(-2, 2, s.resolution, lo, hi, values));
    std::string obj;
    for (std::size_t i = 0; i + 2 < s.proxies.size(); i += 3) {
        char line[128];
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", s.proxies[i], s.proxies[i + 1], s.proxies[i + 2]);
        obj += line;
    }
    const std::string shell = dir.write(name + ".proxy.obj", obj);
    const int P = static_cast<int>(s.proxies.size() / 3);
    const int rows = s.proxyModeRows >= 0 ? s.proxyModeRows : 3 * P;
    const int gRows = s.gradientModeRows >= 0 ? s.gradientModeRows : 9 * P;
    const int gColumns = s.gradientModeColumns >= 0 ? s.gradientModeColumns : s.r;
    std::vector<double> phi = s.proxyModes, psi = s.gradientModes;
    phi.resize(static_cast<std::size_t>(rows) * s.r, 0.0);
    psi.resize(static_cast<std::size_t>(gRows) * gColumns, 0.0);
    const std::string phiPath = dir.file(name + ".phi"), psiPath = dir.file(name + ".psi");
    writeMatrixDouble(phiPath.c_str(), rows, s.r, phi.data());
    writeMatrixDouble(psiPath.c_str(), gRows, gColumns, psi.data());
    std::string text = "*distanceField\n" + field + "\n*deformableProxyShellFilename\n" + shell +
                       "\n*proxyShellModesFilename\n" + phiPath + "\n*proxyShellDeformationGradientModesFilename\n" +
                       psiPath + "\n";
    if (s.K >= 0) text += "*K\n" + std::to_string(s.K) + "\n";
    return dir.write(name + ".domain", text);
}

}  // namespace domainFixtures
