// The renderer's OBJ reader (with the MTL libraries it names): a loaded model
// has arrays of the announced sizes holding finite numbers, faces whose
// indices fall inside them, and groups whose triangles, edges and materials
// exist; a bad file ends the program with status 1 after its message.

#include <cmath>
#include <cstring>
#include <memory>

#include "graphics/glmReader.h"
#include "support/fuzzSupport.h"

namespace {
bool allFinite(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The array of `count` 1-based elements of `width` floats, or none at all
// when `mayBeEmpty` and there are no elements.
bool sized(const std::vector<float>& array, int count, int width, bool mayBeEmpty) {
    if (mayBeEmpty && count == 0) return array.empty();
    return array.size() == static_cast<std::size_t>(width) * (static_cast<std::size_t>(count) + 1);
}

void checkModel(const RenderModel& m) {
    fuzz::require(sized(m.vertices, m.numvertices, 3, false) && sized(m.normals, m.numnormals, 3, true) &&
                      sized(m.texcoords, m.numtexcoords, 2, true),
                  "an array of the model does not have the size its count gives");
    fuzz::require(allFinite(m.vertices) && allFinite(m.normals) && allFinite(m.texcoords),
                  "a model with a non-finite number was accepted");
    for (const GLMtriangle& t : m.triangles)
        for (int c = 0; c < 3; ++c)
            fuzz::require(t.vindices[c] >= 1 && t.vindices[c] <= m.numvertices && t.nindices[c] >= 0 &&
                              t.nindices[c] <= m.numnormals && t.tindices[c] >= 0 &&
                              t.tindices[c] <= m.numtexcoords,
                          "a triangle index is outside its array");
    // The materials' values are the MTL reader's (its own target checks them).
    fuzz::require(!m.materials.empty(), "a model without its default material");
    for (const GLMgroup& g : m.groups) {
        fuzz::require(g.material >= 0 && g.material < static_cast<int>(m.materials.size()),
                      "a group's material does not exist");
        for (int t : g.triangles)
            fuzz::require(t >= 0 && t < m.numtriangles(), "a group's triangle does not exist");
        fuzz::require(g.edges.size() % 2 == 0, "a group's edges are not pairs");
        for (int v : g.edges) fuzz::require(v >= 1 && v <= m.numvertices, "a group's edge vertex does not exist");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The library the seeds name, beside the input.
    static const char kLibrary[] = "newmtl steel\nKd 0.5 0.6 0.7\nNs 50\nnewmtl wood\nKd 0.8 0.5 0.2\n";
    fuzz::writeInput(reinterpret_cast<const std::uint8_t*>(kLibrary), std::strlen(kLibrary), "materials.mtl");
    const std::string path = fuzz::writeInput(data, size, "input.obj");
    std::unique_ptr<RenderModel> model;
    auto load = [&] { model = glmReadOBJ(path); };
    if (!fuzz::loadsOrRefusesCleanly(load, fuzz::ReasonStream::Error)) return 0;
    checkModel(*model);
    return 0;
}
