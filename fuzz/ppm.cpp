// PPM textures: an image read holds exactly width * height * 3 bytes for a
// positive width and height; a refused file gives no bytes, leaves the sizes
// as they were and says why.

#include "graphics/ppmReader.h"
#include "support/fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::writeInput(data, size, "input.ppm");
    int width = -7, height = -7;
    fuzz::startErrorCapture();
    const std::vector<unsigned char> pixels = readPPM(path, width, height);
    const long errorBytes = fuzz::endErrorCapture();
    if (pixels.empty()) {
        fuzz::require(width == -7 && height == -7, "a refused image changed the sizes");
        fuzz::require(errorBytes > 0, "a refused image printed no reason");
        return 0;
    }
    fuzz::require(width > 0 && height > 0, "an image of no pixels was read");
    fuzz::require(pixels.size() == 3ull * static_cast<unsigned long long>(width) * height,
                  "an image whose bytes differ from width * height * 3");
    return 0;
}
