#include "prep/rigidTool.h"

#include "mesh/sphereMesh.h"

PolygonMesh makeCapsuleMesh(double radius, double length, int stacks) {
    // An odd number of stacks leaves no ring on the equator: the two rings
    // beside it have the same radius, so pulling the hemispheres apart turns
    // the band between them into an exact cylinder.
    if (stacks % 2 == 0) ++stacks;
    PolygonMesh sphere = makeSphereMesh(stacks, radius, 0.0);
    std::vector<Vec3d> vertices;
    for (int v = 0; v < sphere.numVertices(); ++v) {
        Vec3d p = sphere.vertex(v);
        p.y += p.y > 0 ? 0.5 * length : -0.5 * length;
        vertices.push_back(p);
    }
    std::vector<std::vector<int>> faces;
    for (int g = 0; g < sphere.numGroups(); ++g)
        for (const Face& face : sphere.group(g).faces) {
            std::vector<int> corners;
            for (const FaceVertex& c : face) corners.push_back(c.positionIndex);
            faces.push_back(corners);
        }
    return PolygonMesh(std::move(vertices), faces);
}
