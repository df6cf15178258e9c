#pragma once
// The small demo scene the build prepares, read by the tests of its files.

#include <string>

inline std::string smallScene(const std::string& name) {
    return std::string(HAPTICSIM_BINARY_DIR "/scenes/small/") + name;
}
