// The renderer's MTL reader: every material read has finite colours and a
// shininess within OpenGL's 0 to 128, and the default material is kept; a
// bad library ends the program with status 1 after its message.

#include <cmath>

#include "graphics/glmReader.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, "input.mtl");
    RenderModel model;
    model.directory = path.substr(0, path.find_last_of('/'));
    auto load = [&] { glmReadMTL(model, "input.mtl"); };
    if (!fuzz::loadsOrRefusesCleanly(load, fuzz::ReasonStream::Error)) return 0;
    fuzz::require(!model.materials.empty(), "a library without the default material");
    for (const GLMmaterial& m : model.materials) {
        bool finite = std::isfinite(m.shininess) && m.shininess >= 0.0f && m.shininess <= 128.0f;
        for (const float* rgba : {m.ambient, m.diffuse, m.specular})
            for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(rgba[k]);
        fuzz::require(finite, "a material with a non-finite colour or a shininess past 0 to 128 was accepted");
    }
    return 0;
}
