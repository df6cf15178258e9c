#include "prep/rigidTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/objFileException.h"
#include "mesh/sphereMesh.h"
#include "prep/shapeMeshing.h"

namespace {
// Default tool sizes: the capsule against the object's largest extent, the
// sphere and the ring against the narrower side of its top, large enough
// that a press meets hundreds of point-shell points.
constexpr double kCapsuleRadius = 0.06;
constexpr double kSphereRadius = 0.5;
constexpr double kRingRadius = 0.3;
constexpr double kRingTubeOverRadius = 0.3;

std::vector<std::vector<int>> faceCorners(const PolygonMesh& mesh) {
    std::vector<std::vector<int>> faces;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& face : mesh.group(g).faces) {
            std::vector<int> corners;
            for (const FaceVertex& c : face) corners.push_back(c.positionIndex);
            faces.push_back(corners);
        }
    return faces;
}

std::string centredObjTool(const std::string& path, std::optional<PolygonMesh>& tool) {
    if (std::string e = checkObjInput(path); !e.empty()) return e;
    PolygonMesh mesh(path, false);
    mesh.triangulate();
    mesh.dropZeroAreaFaces();
    const Vec3d centre = 0.5 * (mesh.boxMin() + mesh.boxMax());
    std::vector<Vec3d> vertices;
    for (int v = 0; v < mesh.numVertices(); ++v) vertices.push_back(mesh.vertex(v) - centre);
    tool.emplace(std::move(vertices), faceCorners(mesh));
    return {};
}
}  // namespace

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
    return PolygonMesh(std::move(vertices), faceCorners(sphere));
}

PolygonMesh makeRingMesh(double majorRadius, double tubeRadius, int segments, int sides) {
    std::vector<Vec3d> vertices;
    for (int i = 0; i < segments; ++i) {
        const double phi = 2 * std::numbers::pi * i / segments;
        for (int j = 0; j < sides; ++j) {
            const double theta = 2 * std::numbers::pi * j / sides;
            const double across = majorRadius + tubeRadius * std::cos(theta);
            vertices.push_back({across * std::cos(phi), tubeRadius * std::sin(theta), across * std::sin(phi)});
        }
    }
    auto at = [&](int i, int j) { return (i % segments) * sides + (j % sides); };
    std::vector<std::vector<int>> faces;
    // Around the tube first, then along the ring: that order faces outward.
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    return PolygonMesh(std::move(vertices), faces);
}

std::string makeTool(const ToolOptions& o, const Vec3d& extent, std::optional<PolygonMesh>& tool) {
    const double size = std::max({extent.x, extent.y, extent.z}), top = std::min(extent.x, extent.z);
    switch (o.shape) {
        case ToolShape::Capsule: {
            const double radius = o.radius > 0 ? o.radius : kCapsuleRadius * size;
            tool.emplace(makeCapsuleMesh(radius, o.length > 0 ? o.length : 2 * radius));
            return {};
        }
        case ToolShape::Sphere:
            tool.emplace(makeSphereMesh(32, o.radius > 0 ? o.radius : kSphereRadius * top, 0.0));
            return {};
        case ToolShape::Ring: {
            const double radius = o.radius > 0 ? o.radius : kRingRadius * top;
            tool.emplace(makeRingMesh(radius, o.length > 0 ? o.length : kRingTubeOverRadius * radius));
            return {};
        }
        case ToolShape::Obj:
            try {
                return centredObjTool(o.objPath, tool);
            } catch (const ObjFileException&) {
                return "cannot read the tool " + o.objPath;
            }
    }
    return "unknown tool";
}
