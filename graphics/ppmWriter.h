#pragma once
// The one binary PPM (P6) writer: screenshots, frame captures and rendered
// pictures all go through it.

#include <string>

enum class PpmRows { TopDown, BottomUp };

// Writes `header` and then `height` rows of 3 * `width` RGB bytes, top row
// first (`rgb` holds them in the order `rows` says), into a temporary beside
// `path` that replaces it only when every byte is written, so a failed write
// leaves an older picture whole. Prints nothing; false on any failure.
bool writePpmFile(const char* path, const std::string& header, int width, int height, const unsigned char* rgb,
                  PpmRows rows);
