// Lighting files, read without OpenGL: the lights read have finite
// positions, intensities and colours; a refused file throws 1 after its
// message.

#include <cmath>

#include "graphics/lighting.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    fuzz::startOutputCapture();
    try {
        const Lighting l = Lighting::read(path);
        bool finite = std::isfinite(l.globalAmbientIntensity);
        for (int i = 0; i < Lighting::kNumLights; ++i) {
            finite = finite && std::isfinite(l.lightIntensity[i]);
            for (const float* v : {l.position[i], l.ambient[i], l.diffuse[i], l.specular[i]})
                for (int k = 0; k < 4; ++k) finite = finite && std::isfinite(v[k]);
        }
        fuzz::require(finite, "a lighting file with a non-finite number was accepted");
    } catch (int code) {
        fuzz::require(code == 1, "a refused lighting file threw other than 1");
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused lighting file printed no reason");
    }
    return 0;
}
