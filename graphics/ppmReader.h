#pragma once
// Binary (P6) PPM images: the renderer's texture files.

#include <string>
#include <vector>

// The RGB bytes of the image, width * height * 3 of them, or an empty vector
// (after a message) when the file cannot be opened or is not a regular
// file, is not a raw PPM, has a
// header that ends before width, height and maximum value, or holds fewer
// pixels than its header announces. Samples are taken as 8-bit.
std::vector<unsigned char> readPPM(const std::string& path, int& width, int& height);
