// The tools prep can give the device: each closed, wound outward, of the
// size asked and centred on the handle's point.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "mesh/halfEdgeMesh.h"
#include "prep/rigidTool.h"
#include "support/captureStdout.h"
#include "support/tempDir.h"

namespace {

// By the divergence theorem; positive when the faces are wound outward.
double signedVolume(const PolygonMesh& mesh) {
    // Six times the signed volume of the tetrahedra from the origin to each triangle. A face is
    // split into a fan from its corner 0, a quad into (0, 1, 2) and (0, 2, 3). Parts outside a
    // closed mesh cancel, so the origin may lie anywhere.
    double six = 0.0;
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& f : mesh.group(g).faces)
            for (std::size_t c = 1; c + 1 < f.size(); ++c)
                six += dot(mesh.vertex(f[0].positionIndex),
                           cross(mesh.vertex(f[c].positionIndex), mesh.vertex(f[c + 1].positionIndex)));
    return six / 6.0;
}

TEST(RigidTools, BuiltInToolsAreClosedOutwardAndOfTheirSize) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        ToolOptions options;
        double volume;
    } cases[] = {
        {"capsule", {ToolShape::Capsule, "", 0.01, 0.02}, pi * 1e-4 * 0.02 + 4.0 / 3.0 * pi * 1e-6},
        {"sphere", {ToolShape::Sphere, "", 0.02, 0.0}, 4.0 / 3.0 * pi * 8e-6},
        {"ring", {ToolShape::Ring, "", 0.03, 0.01}, 2 * pi * pi * 0.03 * 1e-4},
    };
    for (const Case& c : cases) {
        std::optional<PolygonMesh> tool;
        // The object's size is a mere filler here: the expected volumes follow from the options
        // alone. The capsule's 0.02 is its straight part without the caps, and the ring's 0.01 is
        // the radius of its tube.
        ASSERT_EQ(makeTool(c.options, {1, 1, 1}, tool), "") << c.name;
        bool open = true;
        captureStdout([&] { open = HalfEdgeMesh(*tool).hasBoundary(); });
        EXPECT_FALSE(open) << c.name;
        // Flat facets cut a little off the round surfaces.
        EXPECT_NEAR(signedVolume(*tool), c.volume, 0.03 * c.volume) << c.name;
        const Vec3d middle = 0.5 * (tool->boxMin() + tool->boxMax());
        EXPECT_LT(norm(middle), 1e-9) << c.name;
    }
}

TEST(RigidTools, UnsizedToolsFollowTheObjectAndTheRingLiesFlat) {
    std::optional<PolygonMesh> ring, sphere;
    // An object 0.3 long, 0.04 high and 0.05 deep: the top's narrower side is 0.05.
    ASSERT_EQ(makeTool({ToolShape::Ring, "", 0, 0}, {0.3, 0.04, 0.05}, ring), "");
    ASSERT_EQ(makeTool({ToolShape::Sphere, "", 0, 0}, {0.3, 0.04, 0.05}, sphere), "");
    // Zero sizes ask for derived ones. The ring's radius is 0.3 * 0.05 = 0.015 and its tube's 0.3
    // * 0.015 = 0.0045, so it reaches 0.0195 sideways but only 0.0045 up. The sphere's radius is
    // half of 0.05.
    const double outer = 0.015 * 1.3;
    EXPECT_NEAR(ring->boxMax().x, outer, 1e-3 * outer);
    EXPECT_NEAR(ring->boxMax().y, 0.3 * 0.015, 1e-3 * outer);
    EXPECT_NEAR(sphere->boxMax().y, 0.025, 1e-6);
}

TEST(RigidTools, AnObjToolIsCentredOnItsBoxAndAnOpenOneRefused) {
    TempDir dir;
    const char* cube =
        "v 1 1 1\nv 2 1 1\nv 2 2 1\nv 1 2 1\nv 1 1 2\nv 2 1 2\nv 2 2 2\nv 1 2 2\n"
        "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 3 4 8 7\nf 2 3 7 6\nf 1 5 8 4\n";
    std::optional<PolygonMesh> tool;
    ToolOptions options{ToolShape::Obj, dir.write("cube.obj", cube), 0, 0};
    std::string error = "not run";
    captureStdout([&] { error = makeTool(options, {1, 1, 1}, tool); });
    ASSERT_EQ(error, "");
    // The cube spans 1 to 2, so centring subtracts 1.5. These values are exact in binary, which
    // allows a comparison without tolerance.
    EXPECT_EQ(tool->boxMin(), (Vec3d{-0.5, -0.5, -0.5}));
    EXPECT_NEAR(signedVolume(*tool), 1.0, 1e-12);
    // Cutting the text at this face drops it and the one after it, leaving two sides open.
    options.objPath = dir.write("open.obj", std::string(cube).substr(0, std::string(cube).rfind("f 2 3 7 6")));
    captureStdout([&] { error = makeTool(options, {1, 1, 1}, tool); });
    EXPECT_NE(error.find("is not closed"), std::string::npos) << error;
}

}  // namespace
