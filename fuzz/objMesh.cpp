// OBJ files through the mesh library, then the distance-field build on what
// they hold, as `hapticsim-field build` runs it, at resolution 4 and one
// thread: the reader loads a mesh whose face indices are in range and whose
// coordinates are finite, or throws ObjFileException; a build that reports
// success leaves (N+1)^3 finite values. The signed build may end the program
// (status 1, after its message) on a mesh that is not a closed manifold.

#include <cmath>
#include <memory>

#include "geometry/closestPointGrid.h"
#include "geometry/distanceFieldComputation.h"
#include "mesh/polygonMesh.h"
#include "support/fuzzSupport.h"

namespace {

constexpr int kResolution = 4;
// Bigger meshes only make each input slower, not the reader's paths richer.
constexpr int kMaxBuildFaces = 2000;

bool finite(const Vec3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void checkMesh(const PolygonMesh& mesh) {
    fuzz::require(mesh.numVertices() > 0, "a mesh without vertices was accepted");
    for (int i = 0; i < mesh.numVertices(); ++i)
        fuzz::require(finite(mesh.vertex(i)), "a mesh with a non-finite vertex was accepted");
    for (int g = 0; g < mesh.numGroups(); ++g)
        for (const Face& face : mesh.group(g).faces)
            for (const FaceVertex& v : face) {
                fuzz::require(v.positionIndex >= 0 && v.positionIndex < mesh.numVertices(),
                              "a face index is out of range");
                fuzz::require(!v.hasNormal || (v.normalIndex >= 0 && v.normalIndex < mesh.numNormals()),
                              "a normal index is out of range");
                fuzz::require(!v.hasTextureCoordinate ||
                                  (v.textureCoordinateIndex >= 0 &&
                                   v.textureCoordinateIndex < mesh.numTextureCoordinates()),
                              "a texture coordinate index is out of range");
            }
}

void build(const PolygonMesh& mesh, bool isSigned, bool closestPoints) {
    std::unique_ptr<DistanceGrid> grid =
        closestPoints ? std::make_unique<ClosestPointGrid>() : std::make_unique<DistanceGrid>();
    int result = -1;
    auto run = [&] {
        result = isSigned ? grid->buildSignedField(mesh, kResolution, 4, 6)
                          : grid->buildUnsignedField(mesh, kResolution, 4, 6);
    };
    int status = 0;
    if (!fuzz::runTrappingExit(run, status)) {
        fuzz::require(isSigned && status == 1, "the field build ended the program");
        return;
    }
    if (result != 0)
        return;
    fuzz::require(grid->resolution() == kResolution &&
                      grid->numVertices() == (kResolution + 1) * (kResolution + 1) * (kResolution + 1),
                  "a successful build has no field");
    for (std::size_t i = 0; i < grid->numVertices(); ++i)
        fuzz::require(std::isfinite(grid->values()[i]), "a successful build has a non-finite value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setDistanceFieldThreads(1);
    const std::string path = fuzz::writeInput(data, size, "input.obj");
    fuzz::startOutputCapture();
    std::unique_ptr<PolygonMesh> mesh;
    try {
        mesh = std::make_unique<PolygonMesh>(path, false);
    } catch (const ObjFileException&) {
        return 0;
    }
    checkMesh(*mesh);
    if (mesh->numFaces() > kMaxBuildFaces)
        return 0;
    const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
    build(*mesh, (choice & 1) != 0, (choice & 2) != 0);
    return 0;
}
