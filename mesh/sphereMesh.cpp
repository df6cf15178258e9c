/*
 * Places a south pole, stacks - 1 rings and a north pole on the bumped sphere, then joins them
 * into triangles by index. The faces depend on that vertex order: with 3 stacks the south pole is
 * 0, the rings 1 to 6 and 7 to 12, and the north pole 13.
 */
#include "mesh/sphereMesh.h"

#include <cmath>
#include <numbers>

namespace {
Vec3d surfacePoint(const Vec3d& u, double radius, double bumpAmplitude) {
    double bump = 1.0 + bumpAmplitude * std::sin(3 * u.x) * std::sin(3 * u.y) * std::sin(3 * u.z);
    return (radius * bump) * u;
}
}  // namespace

PolygonMesh makeSphereMesh(int stacks, double radius, double bumpAmplitude) {
    const int slices = 2 * stacks;
    std::vector<Vec3d> vertices;
    vertices.push_back(surfacePoint({0, 0, -1}, radius, bumpAmplitude));  // south pole
    for (int s = 1; s < stacks; ++s) {
        double polar = std::numbers::pi * s / stacks;
        for (int l = 0; l < slices; ++l) {
            double azimuth = 2 * std::numbers::pi * l / slices;
            // The minus sign makes the rings climb from south to north.
            Vec3d u{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), -std::cos(polar)};
            vertices.push_back(surfacePoint(u, radius, bumpAmplitude));
        }
    }
    const int north = static_cast<int>(vertices.size());
    vertices.push_back(surfacePoint({0, 0, 1}, radius, bumpAmplitude));

    // Ring r (1 .. stacks-1) holds slices vertices; counter-clockwise seen
    // from outside means increasing azimuth, then upwards.
    auto ring = [&](int r, int l) { return 1 + (r - 1) * slices + (l % slices); };
    std::vector<std::vector<int>> faces;
    // The ring corners run against the azimuth here, so that the cap faces outward, down.
    for (int l = 0; l < slices; ++l) faces.push_back({0, ring(1, l + 1), ring(1, l)});
    // With 2 stacks there is one ring and this loop adds nothing.
    for (int r = 1; r + 1 < stacks; ++r) {
        for (int l = 0; l < slices; ++l) {
            faces.push_back({ring(r, l), ring(r, l + 1), ring(r + 1, l + 1)});
            faces.push_back({ring(r, l), ring(r + 1, l + 1), ring(r + 1, l)});
        }
    }
    for (int l = 0; l < slices; ++l) faces.push_back({north, ring(stacks - 1, l), ring(stacks - 1, l + 1)});
    return PolygonMesh(std::move(vertices), faces);
}
