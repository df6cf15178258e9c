#pragma once
// A bumpy sphere with smooth made-up modes, for the renderer tests and the
// frame-time benchmark: the OBJ text (with a normal per vertex), a modal
// matrix and random reduced coordinates.

#include "mesh/sphereMesh.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// Vertices, one normal per vertex (the radial direction) and "v//n" faces.
inline std::string objTextWithNormals(const PolygonMesh& mesh) {
    std::string text;
    char line[160];
    for (int v = 0; v < mesh.numVertices(); ++v) {
        const Vec3d& p = mesh.vertex(v);
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p.x, p.y, p.z);
        text += line;
    }
    for (int v = 0; v < mesh.numVertices(); ++v) {
        const Vec3d& p = mesh.vertex(v);
        const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        std::snprintf(line, sizeof line, "vn %.9g %.9g %.9g\n", p.x / length, p.y / length, p.z / length);
        text += line;
    }
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& face : mesh.group(g).faces) {
            text += "f";
            for (const FaceVertex& c : face) text += " " + std::to_string(c.positionIndex + 1) + "//" + std::to_string(c.positionIndex + 1);
            text += "\n";
        }
    return text;
}

// 3N x r, column-major: mode j moves every vertex along a fixed direction by
// a smooth wave over the surface, so any q gives a smooth deformation of at
// most `amplitude` per unit of |q|_inf summed over the modes.
inline std::vector<double> smoothModes(const PolygonMesh& mesh, int r, double amplitude, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int N = mesh.numVertices();
    std::vector<double> U(3 * static_cast<std::size_t>(N) * r);
    for (int j = 0; j < r; ++j) {
        const double d[3] = {unit(random), unit(random), unit(random)};
        const double f[3] = {2 * unit(random), 2 * unit(random), 2 * unit(random)};
        const double phase = 3 * unit(random);
        for (int v = 0; v < N; ++v) {
            const Vec3d& p = mesh.vertex(v);
            const double wave = amplitude / r * std::sin(f[0] * p.x + f[1] * p.y + f[2] * p.z + phase);
            for (int c = 0; c < 3; ++c) U[static_cast<std::size_t>(j) * 3 * N + 3 * v + c] = wave * d[c];
        }
    }
    return U;
}

inline std::vector<double> randomQ(int r, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> q(r);
    for (double& x : q) x = unit(random);
    return q;
}
