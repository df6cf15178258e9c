#pragma once
// The rigid tools the device holds, each closed, wound outward and centred
// on the handle's point, for their OBJ files and signed distance fields: a
// capsule along y, a sphere, a ring lying flat (its axis along y), or any
// closed OBJ mesh, moved so that its box is centred on the origin.

#include <optional>
#include <string>

#include "mesh/polygonMesh.h"

enum class ToolShape { Capsule, Sphere, Ring, Obj };

struct ToolOptions {
    ToolShape shape = ToolShape::Capsule;
    std::string objPath;
    // Capsule: cap radius and straight length; sphere: radius; ring: the
    // radius of its centre line and of its tube. 0: from the object's size.
    double radius = 0.0, length = 0.0;
};

// radius of the caps, length of the straight part between them.
PolygonMesh makeCapsuleMesh(double radius, double length, int stacks = 17);

// A torus about the y axis: centre line of radius majorRadius in the
// xz-plane, tube of radius tubeRadius.
PolygonMesh makeRingMesh(double majorRadius, double tubeRadius, int segments = 64, int sides = 24);

// The tool of the options, sized from the deformable object's box where
// the options leave a size open (the capsule from the largest extent, the
// sphere and the ring from the narrower side of the top, which they press);
// an empty string or the reason the tool could not be made.
std::string makeTool(const ToolOptions& options, const Vec3d& objectExtent, std::optional<PolygonMesh>& tool);
