// Normals files of a point shell of four points: the normals loaded are four
// finite ones; a bad file ends the program with status 1 after its message.

#include <cmath>
#include <memory>

#include "device/deviceMap.h"
#include "servo/hapticState.h"
#include "support/fuzzSupport.h"

namespace {
constexpr int kPoints = 4;

HapticState& state() {
    static const double focus[3] = {0, 0, 0};
    static DeviceMap deviceMap(0.0, focus, 1.0);
    static HapticState s(deviceMap, 1.0f, 1, 1);
    return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    HapticState& s = state();
    s.contactScene.numPoints = kPoints;
    s.contactScene.normals = nullptr;
    auto load = [&] { s.loadPointShellNormals(path.c_str()); };
    if (!fuzz::loadsOrRefusesCleanly(load)) return 0;
    fuzz::require(s.contactScene.normals != nullptr, "a loaded normals file set no normals");
    for (int k = 0; k < 3 * kPoints; ++k)
        fuzz::require(std::isfinite(s.contactScene.normals[k]), "a non-finite normal was accepted");
    return 0;
}
