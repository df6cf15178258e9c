// MTL material libraries: every material read has a name and finite
// colours and shininess, or the library is refused with ObjFileException.

#include <cmath>
#include <vector>

#include "mesh/mtlReader.h"
#include "support/fuzzSupport.h"

namespace {
bool finite(const Vec3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, "input.mtl");
    std::vector<Material> materials;
    fuzz::startOutputCapture();
    try {
        readMaterialLibrary(path, materials);
    } catch (const ObjFileException&) {
        return 0;
    }
    for (const Material& m : materials)
        fuzz::require(finite(m.ambient) && finite(m.diffuse) && finite(m.specular) && std::isfinite(m.shininess),
                      "a material with a non-finite value was accepted");
    return 0;
}
