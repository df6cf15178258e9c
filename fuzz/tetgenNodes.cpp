// Tetgen's node files: the nodes read are finite and numbered from 0 or 1;
// a refused file gives its reason.

#include <cmath>

#include "prep/tetgenMesher.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, "input.node");
    TetMesh mesh;
    int firstIndex = -1;
    if (!readTetgenNodes(path, mesh, firstIndex).empty()) return 0;
    fuzz::require(mesh.vertices.empty() || firstIndex == 0 || firstIndex == 1,
                  "nodes were read without a first index of 0 or 1");
    for (const Vec3d& p : mesh.vertices)
        fuzz::require(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z),
                      "a node with a non-finite coordinate was accepted");
    return 0;
}
