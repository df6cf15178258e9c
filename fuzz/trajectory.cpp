// Trajectory files: a loaded trajectory has at least one frame of 16 or 30
// finite floats, every frame's transform readable; anything else is refused
// with a message.

#include <cmath>

#include "device/trajectory.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size);
    Trajectory trajectory;
    fuzz::startOutputCapture();
    if (trajectory.load(path.c_str()) != 0) {
        fuzz::require(fuzz::capturedOutputBytes() > 0, "a refused trajectory printed no reason");
        fuzz::require(trajectory.numFrames() == 0, "a refused trajectory left frames behind");
        return 0;
    }
    fuzz::require(trajectory.numFrames() >= 1, "a trajectory without frames was accepted");
    for (int k = 0; k < trajectory.numFrames(); ++k)
        for (int e = 0; e < 16; ++e)
            fuzz::require(std::isfinite(trajectory.transform(k)[e]), "a trajectory with a non-finite value");
    return 0;
}
