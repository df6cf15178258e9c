// Tetgen's element files, read against five nodes: every corner of an
// element read is one of them; a refused file gives its reason. The first
// byte of an input is the nodes' first index (its lowest bit), the rest the
// file.

#include "prep/tetgenMesher.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int firstIndex = data[0] & 1;
    const std::string path = fuzz::writeInput(data + 1, size - 1, "input.ele");
    TetMesh mesh;
    mesh.vertices.assign(5, Vec3d{0, 0, 0});
    if (!readTetgenElements(path, firstIndex, mesh).empty()) return 0;
    for (const auto& tet : mesh.tets)
        for (int v : tet) fuzz::require(v >= 0 && v < mesh.numVertices(), "an element corner is not a node");
    return 0;
}
